#include "app/sound/song_export.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/output_file.h"
#include "app/quoting/quoted.h"
#include "app/sound/formats/vgm_writer.h"
#include "app/sound/formats/wav_writer.h"
#include "app/sound/opl_synth.h"
#include "app/sound/song_credits.h"
#include "app/sound/song_pass.h"
#include "app/values/file_kinds.h"
#include "data/show_timeline.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "platform/vga/video_timing.h"
#include "song_module.h"

namespace velkor {

namespace {

// The song alone at the show's tempo: the player set up as the intro sets it
// up, then two ticks as each frame ends, with nothing else on the machine.
class SongAlone {
 public:
  SongAlone() : music_(machine_) {}

  OplPort& port() { return machine_.opl(); }

  // Sets the player up and starts the song; returns the time of its first tick.
  DotTime start() {
    music_.initialise(SongModule);
    music_.startSong(0);
    machine_.waitForEvent();
    start_ = machine_.clock().now();
    return start_;
  }
  // Plays on until `frames` frames after the start.
  void playUntilFrame(std::uint64_t frames) {
    while (machine_.clock().now() < timeOfFrame(frames)) {
      for (int tick = 0; tick < kMusicTicksPerPass; ++tick) music_.tick();
      machine_.waitForEvent();
    }
  }
  DotTime timeOfFrame(std::uint64_t frames) const { return start_ + frames * VideoTiming::kDotsPerFrame; }

 private:
  Machine machine_;
  MusicPlayer music_;
  DotTime start_ = 0;
};

void writeModule(const std::filesystem::path& path) {
  OutputFile file(path);
  std::fwrite(SongModule.data(), 1, SongModule.size(), file.stream());
  file.commit();
}

// Passes the writes on as if each frame's came all at once as it starts, from
// the song's first frame on. Players such as AdPlug's drop waits shorter
// than a millisecond, and the model's port accesses spread a frame's writes
// over a sample or two: the waits dropped would add up to a tempo a little
// too fast.
class WritesAtFrameStart : public OplListener {
 public:
  explicit WritesAtFrameStart(OplListener& next) : next_(next) {}
  void setSongStart(DotTime start) { start_ = start; }
  void oplWrite(const OplWrite& write) override {
    OplWrite moved = write;
    if (start_) moved.time -= (write.time - *start_) % VideoTiming::kDotsPerFrame;
    next_.oplWrite(moved);
  }

 private:
  OplListener& next_;
  std::optional<DotTime> start_;
};

void writeVgm(const std::filesystem::path& path) {
  VgmWriter vgm(path);
  vgm.setTag(songGd3Tag());
  WritesAtFrameStart writes(vgm);
  SongAlone song;
  song.port().addListener(&writes);
  const DotTime start = song.start();
  writes.setSongStart(start);
  vgm.markLoop(start);
  song.playUntilFrame(kSongPassFrames);
  vgm.finish(song.timeOfFrame(kSongPassFrames));
  vgm.publish();
}

void writeWav(const std::filesystem::path& path, const SoundSettings& sound, std::unique_ptr<SoundLevel> level) {
  OplSynth synth(sound.emulator.value_or(kDefaultFileEmulator), sound.sampleRate, sound.card);
  WavWriter wav(path, sound.sampleRate, songWavInfo(), std::move(level));
  SongAlone song;
  song.port().addListener(&synth);
  song.start();
  std::vector<std::int16_t> samples;
  const std::uint64_t fadeStart = synth.sampleAt(song.timeOfFrame(sound.songPasses * kSongPassFrames));
  const std::uint64_t fadeSamples = std::uint64_t{sound.songFadeSeconds} * sound.sampleRate;
  if (!wavHolds(fadeStart + fadeSamples)) {
    throw std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " + std::to_string(sound.songPasses) +
                             " passes of the song and a fade of " + std::to_string(sound.songFadeSeconds) + " s at " +
                             std::to_string(sound.sampleRate) + " Hz are more than " + std::string(kWavMostSound));
  }
  for (std::uint64_t frame = 1;; ++frame) {
    song.playUntilFrame(frame);
    samples.clear();
    const std::uint64_t first = synth.samplesRendered();
    synth.renderUntil(song.timeOfFrame(frame), samples);
    const std::uint64_t end = std::min(first + samples.size() / 2, fadeStart + fadeSamples);
    // The fade: the level falls in a straight line from full to nothing.
    for (std::uint64_t sample = std::max(first, fadeStart); sample < end; ++sample) {
      const std::uint64_t left = fadeStart + fadeSamples - sample;
      for (std::size_t side = 0; side < 2; ++side) {
        std::int16_t& value = samples[2 * (sample - first) + side];
        value =
            static_cast<std::int16_t>(value * static_cast<std::int64_t>(left) / static_cast<std::int64_t>(fadeSamples));
      }
    }
    wav.append(std::span(samples).first(2 * (end - first)));
    if (end == fadeStart + fadeSamples) break;
  }
  wav.finish();
  wav.publish();
}

}  // namespace

std::optional<SongFileKind> songFileKindFor(const std::filesystem::path& path) {
  const std::optional<std::size_t> index = extensionIndex(path, kSongFileExtensions);
  if (!index) return std::nullopt;
  return static_cast<SongFileKind>(*index);
}

void exportSong(const std::filesystem::path& path, const SoundSettings& sound, std::unique_ptr<SoundLevel> level) {
  switch (*songFileKindFor(path)) {
    case SongFileKind::D00:
      writeModule(path);
      break;
    case SongFileKind::Vgm:
      writeVgm(path);
      break;
    case SongFileKind::Wav:
      writeWav(path, sound, std::move(level));
      break;
  }
}

}  // namespace velkor
