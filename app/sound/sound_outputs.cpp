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
  WavOutput(const std::filesystem::path& target, const SoundSettings& sound, OplPort& opl)
      : thread_(target, sound.emulator.value_or(kDefaultFileEmulator), sound.sampleRate, opl) {}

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

void checkWavFits(const GivenOptions& given, const SoundSettings& sound, std::uint64_t lastFrame,
                  const std::string& limit) {
  if (!given.target(kWavOption)) return;
  // The sound of every frame up to the last, rounded up.
  const std::uint64_t rate = sound.sampleRate;
  const std::uint64_t dots = lastFrame * VideoTiming::kDotsPerFrame;
  const std::uint64_t sampleFrames = dots / kDotClockHz * rate + (dots % kDotClockHz * rate + kDotClockHz - 1) / kDotClockHz;
  if (sampleFrames * kWavBytesPerSampleFrame > kWavMaxDataBytes) {
    throw OptionRefused(kWavOption, "the sound up to " + limit + " at " + std::to_string(rate) +
                                        " Hz is more than the 4 GiB a WAV file holds");
  }
}

std::unique_ptr<Output> makeWavOutput(const std::filesystem::path& target, const SoundSettings& sound, OplPort& opl) {
  return std::make_unique<WavOutput>(target, sound, opl);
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
