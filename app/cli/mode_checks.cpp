#include "app/cli/mode_checks.h"

#include <CLI/CLI.hpp>

#include <string>

#include "app/cli/values/file_kinds.h"
#include "app/sound/basics/wav_limits.h"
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

}  // namespace

void checkHeadlessOptions(const CLI::App& app, const Options& options) {
  const std::uint64_t lastFrame = lastHeadlessFrame(options);
  const std::string limit = options.frames ? "--frames " + std::to_string(lastFrame)
                                           : "the limit of a headless run, frame " + std::to_string(lastFrame);
  for (const ScriptedKey& key : options.keys) {
    if (key.frame > lastFrame) {
      throw CLI::ValidationError("--keys", "a key at frame " + std::to_string(key.frame) + " comes after " + limit);
    }
  }
  if (options.output("--png") && !options.pngFrames.anyUpTo(lastFrame)) {
    throw CLI::ValidationError("--png-frames", "none of these frames comes before " + limit);
  }
  if (given(app, "--opl") && !options.output("--wav") && !options.output("--record")) {
    throw CLI::ValidationError("--opl",
                               "picks the emulator of --wav, --record and the window's sound; "
                               "this headless run has none of them");
  }
  if (options.output("--wav")) {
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

void checkWindowOptions(const CLI::App& app, const Options& options) {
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

void refuseEmptyPaths(const Options& options, OutputKinds outputs) {
  const auto refuseEmpty = [](std::string_view option, const std::filesystem::path* path) {
    if (path && path->empty()) throw CLI::ValidationError(std::string(option), "an empty path names no file");
  };
  for (const OutputKind& kind : outputs) refuseEmpty(kind.option, options.output(kind.option));
  for (const auto& [option, path] :
       {std::pair{"--export-song", &options.sound.exportSong}, {"--screenshots", &options.window.screenshots}}) {
    refuseEmpty(option, *path ? &**path : nullptr);
  }
}

void checkOutputKinds(const Options& options, OutputKinds outputs) {
  for (const OutputKind& kind : outputs) {
    const std::filesystem::path* target = options.output(kind.option);
    if (target && !kind.kinds.extensions.empty() && !hasExtensionIn(*target, kind.kinds.extensions)) {
      throw CLI::ValidationError(std::string(kind.option), "makes a " + extensionList(kind.kinds.extensions) + " " +
                                                               std::string(kind.kinds.what) + "; " +
                                                               whyOfNoKind(*target));
    }
  }
}

std::uint64_t lastHeadlessFrame(const Options& options) { return options.frames.value_or(kDefaultHeadlessFrames); }

void checkOptionsHaveEffect(const CLI::App& app, const Options& options, const FrontEndKind& frontEnd) {
  if (options.sound.exportSong) return checkExport(app, options);
  if (given(app, "--png-frames") && !options.output("--png")) {
    throw CLI::ValidationError("--png-frames", "picks the frames written to --png, and there is no --png");
  }
  frontEnd.checkOptions(app, options);
}

}  // namespace velkor
