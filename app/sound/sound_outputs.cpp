#include "app/sound/sound_outputs.h"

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
  WavOutput(const std::filesystem::path& target, const SoundSettings& sound, OplPort& opl,
            std::unique_ptr<SoundLevel> level)
      : thread_(target, sound.emulator.value_or(kDefaultFileEmulator), sound.sampleRate, sound.card, std::move(level),
                opl) {}

  bool wantsPicture(std::uint64_t) const override { return false; }
  void frameDone(const Frame& frame) override { thread_.advanceTo(frame.end); }
  void finish(DotTime end) override { thread_.finish(end); }
  void publish() override { thread_.publish(); }

 private:
  SoundThread thread_;
};

// A capture of the register writes in the format of `Writer`, which hears
// them as they are made, on the machine's thread: writing them down costs
// little beside the model.
template <typename Writer>
class CaptureOutput : public Output {
 public:
  CaptureOutput(const std::filesystem::path& target, OplPort& opl) : writer_(target) { opl.addListener(&writer_); }

  Writer& writer() { return writer_; }

  bool wantsPicture(std::uint64_t) const override { return false; }
  void frameDone(const Frame&) override {}
  void finish(DotTime end) override { writer_.finish(end); }
  void publish() override { writer_.publish(); }

 private:
  Writer writer_;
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

std::unique_ptr<Output> makeWavOutput(const std::filesystem::path& target, const SoundSettings& sound, OplPort& opl,
                                      std::unique_ptr<SoundLevel> level) {
  return std::make_unique<WavOutput>(target, sound, opl, std::move(level));
}

std::unique_ptr<Output> makeVgmOutput(const std::filesystem::path& target, OplPort& opl) {
  auto vgm = std::make_unique<CaptureOutput<VgmWriter>>(target, opl);
  vgm->writer().setTag(songGd3Tag());
  return vgm;
}

std::unique_ptr<Output> makeDroOutput(const std::filesystem::path& target, OplPort& opl) {
  return std::make_unique<CaptureOutput<DroWriter>>(target, opl);
}

}  // namespace velkor
