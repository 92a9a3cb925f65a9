#include "app/sound/sound_outputs.h"

#include <array>
#include <optional>

#include "app/sound/formats/dro_writer.h"
#include "app/sound/formats/wav_limits.h"
#include "app/sound/formats/vgm_writer.h"
#include "app/sound/song_credits.h"
#include "app/sound/sound_thread.h"
#include "platform/clock.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

class WavOutput : public Output {
 public:
  WavOutput(const std::filesystem::path& target, const SoundSettings& sound, const Clip& clip, OplPort& opl,
            std::unique_ptr<SoundLevel> level)
      : thread_(target, sound.emulator.value_or(kDefaultFileEmulator), sound.sampleRate, sound.card, std::move(level),
                opl, clip.start()) {}

  bool wantsPicture(std::uint64_t) const override { return false; }
  // May block while the thread's queue is full, and rethrows a failure of the thread.
  void frameDone(const Frame& frame) override { thread_.advanceTo(frame.end); }
  void finish(DotTime end) override { thread_.finish(end); }
  void publish() override { thread_.publish(); }

 private:
  SoundThread thread_;
};

// The writes a capture of a clip takes: those before its start only set
// the registers, which go out together as it starts; those from its end
// on are left out.
class ClipWrites : public OplListener {
 public:
  ClipWrites(OplListener& capture, const Clip& clip) : capture_(capture), start_(clip.start()), end_(clip.end()) {}

  void oplWrite(const OplWrite& write) override {
    if (write.time < start_) {
      state_[write.reg] = write.value;
      written_[write.reg] = true;
      return;
    }
    if (end_ && write.time >= *end_) return;
    reach(write.time);
    capture_.oplWrite(write);
  }

  // The machine's clock has come to `now`.
  void reach(DotTime now) {
    if (now < start_ || stateOut_) return;
    stateOut_ = true;
    // The key-on registers last (a channel's B0h-B8h, the drums' BDh), so
    // that every note sounding starts with the whole of its sound set.
    const auto keysOn = [](int reg) { return (reg >= 0xB0 && reg <= 0xB8) || reg == 0xBD; };
    for (const bool keys : {false, true}) {
      for (int reg = 0; reg < kRegisters; ++reg) {
        if (written_[reg] && keysOn(reg) == keys) {
          capture_.oplWrite({start_, static_cast<std::uint8_t>(reg), state_[reg]});
        }
      }
    }
  }

 private:
  static constexpr int kRegisters = 256;
  OplListener& capture_;
  DotTime start_;
  std::optional<DotTime> end_;
  std::array<std::uint8_t, kRegisters> state_{};
  std::array<bool, kRegisters> written_{};
  bool stateOut_ = false;
};

// A capture of the register writes in the format of `Writer`, which hears
// them as they are made, on the machine's thread: writing them down costs
// little beside the model.
template <typename Writer>
class CaptureOutput : public Output {
 public:
  CaptureOutput(const std::filesystem::path& target, const Clip& clip, OplPort& opl)
      : writer_(target, clip.start()), clipWrites_(writer_, clip) {
    opl.addListener(&clipWrites_);
  }

  Writer& writer() { return writer_; }

  bool wantsPicture(std::uint64_t) const override { return false; }
  void frameDone(const Frame& frame) override { clipWrites_.reach(frame.end); }
  void finish(DotTime end) override {
    clipWrites_.reach(end);
    writer_.finish(end);
  }
  void publish() override { writer_.publish(); }

 private:
  Writer writer_;
  ClipWrites clipWrites_;
};

}  // namespace

void checkSoundFilesFit(const GivenOptions& given, const SoundSettings& sound, std::uint64_t lastFrame,
                        const std::string& limit) {
  // The sound of every frame up to the last, whole.
  const DotTime end = lastFrame * VideoTiming::kDotsPerFrame;
  if (given.target(kWavOption)) {
    // Rounded up.
    const std::uint64_t rate = sound.sampleRate;
    const std::uint64_t sampleFrames =
        end / kDotClockHz * rate + (end % kDotClockHz * rate + kDotClockHz - 1) / kDotClockHz;
    if (!wavHolds(sampleFrames)) {
      throw OptionRefused(kWavOption, "the sound up to " + limit + " at " + std::to_string(rate) + " Hz is more than " +
                                          std::string(kWavMostSound));
    }
  }
  if (given.target(kVgmOption) && !VgmWriter::holdsUntil(end)) {
    throw OptionRefused(kVgmOption, "the sound up to " + limit + " is more than " + VgmWriter::mostTime());
  }
  if (given.target(kDroOption) && !DroWriter::holdsUntil(end)) {
    throw OptionRefused(kDroOption, "the sound up to " + limit + " is more than " + DroWriter::mostTime());
  }
}

std::unique_ptr<Output> makeWavOutput(const std::filesystem::path& target, const SoundSettings& sound, const Clip& clip,
                                      OplPort& opl, std::unique_ptr<SoundLevel> level) {
  return std::make_unique<WavOutput>(target, sound, clip, opl, std::move(level));
}

std::unique_ptr<Output> makeVgmOutput(const std::filesystem::path& target, const Clip& clip, OplPort& opl) {
  auto vgm = std::make_unique<CaptureOutput<VgmWriter>>(target, clip, opl);
  vgm->writer().setTag(songGd3Tag());
  return vgm;
}

std::unique_ptr<Output> makeDroOutput(const std::filesystem::path& target, const Clip& clip, OplPort& opl) {
  return std::make_unique<CaptureOutput<DroWriter>>(target, clip, opl);
}

}  // namespace velkor
