#include "app/cli/mode_checks.h"

#include <CLI/CLI.hpp>

#include <string>

#include "app/cli/values/file_kinds.h"
#include "app/sound/formats/wav_writer.h"
#include "platform/clock.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

bool given(const CLI::App& app, const char* option) { return app.get_option(option)->count() > 0; }

// Writes the song and exits: nothing else on the command line is used but
// the emulator and rate of a song exported as WAV.
void checkExport(const CLI::App& app, const Options& options) {
  const bool wav = songFileKindFor(*options.sound.exportSong) == SongFileKind::Wav;
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (option->count() > 0 && name != "--export-song" && !(wav && (name == "--opl" || name == "--rate"))) {
      throw CLI::ValidationError("--export-song", "writes the song and exits; " + name + " would have no effect");
    }
  }
}

void checkHeadless(const CLI::App& app, const Options& options) {
  const std::uint64_t lastFrame = lastHeadlessFrame(options);
  const std::string limit = options.frames ? "--frames " + std::to_string(lastFrame)
                                           : "the limit of a headless run, frame " + std::to_string(lastFrame);
  for (const ScriptedKey& key : options.keys) {
    if (key.frame > lastFrame) {
      throw CLI::ValidationError("--keys", "a key at frame " + std::to_string(key.frame) + " comes after " + limit);
    }
  }
  if (options.pngDirectory && !options.pngFrames.anyUpTo(lastFrame)) {
    throw CLI::ValidationError("--png-frames", "none of these frames comes before " + limit);
  }
  if (given(app, "--opl") && !options.sound.wav && !options.record.file) {
    throw CLI::ValidationError("--opl",
                               "picks the emulator of --wav, --record and the window's sound; "
                               "this headless run has none of them");
  }
  if (options.sound.wav) {
    // The sound of every frame up to the last, rounded up.
    const std::uint64_t dots = lastFrame * VideoTiming::kDotsPerFrame;
    const std::uint64_t sampleFrames = dots / kDotClockHz * options.sound.sampleRate +
                                       (dots % kDotClockHz * options.sound.sampleRate + kDotClockHz - 1) / kDotClockHz;
    if (sampleFrames * kWavBytesPerSampleFrame > kWavMaxDataBytes) {
      throw CLI::ValidationError("--wav", "the sound up to " + limit + " at " +
                                              std::to_string(options.sound.sampleRate) +
                                              " Hz is more than the 4 GiB a WAV file holds");
    }
  }
}

void checkWindow(const CLI::App& app, const Options& options) {
  for (const char* headlessOnly : {"--frames", "--png"}) {
    if (given(app, headlessOnly)) {
      throw CLI::ValidationError(headlessOnly, "only a headless run takes it; add --headless");
    }
  }
  if (options.record.quiet) {
    throw CLI::ValidationError("--quiet",
                               "leaves out the progress line and the note at the last frame of a "
                               "headless run; a window run has neither");
  }
}

}  // namespace

void refuseEmptyPaths(const Options& options) {
  const std::pair<const char*, const std::optional<std::filesystem::path>*> paths[] = {
      {"--wav", &options.sound.wav},
      {"--vgm", &options.sound.vgm},
      {"--dro", &options.sound.dro},
      {"--export-song", &options.sound.exportSong},
      {"--record", &options.record.file},
      {"--png", &options.pngDirectory},
      {"--screenshots", &options.window.screenshots}};
  for (const auto& [option, path] : paths) {
    if (*path && (*path)->empty()) throw CLI::ValidationError(option, "an empty path names no file");
  }
}

std::uint64_t lastHeadlessFrame(const Options& options) { return options.frames.value_or(kDefaultHeadlessFrames); }

void checkOptionsHaveEffect(const CLI::App& app, const Options& options) {
  if (options.sound.exportSong) return checkExport(app, options);
  if (given(app, "--png-frames") && !options.pngDirectory) {
    throw CLI::ValidationError("--png-frames", "picks the frames written to --png, and there is no --png");
  }
  if (options.headless) {
    checkHeadless(app, options);
  } else {
    checkWindow(app, options);
  }
}

}  // namespace velkor
