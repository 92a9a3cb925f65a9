#include "app/film/film_output.h"

#include <optional>
#include <string>

#include "app/film/show_recording.h"
#include "app/front_end/front_end.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

// What ffmpeg or the film's file says is said of --record.
template <typename Step>
void naming(Step step) {
  try {
    step();
  } catch (const RecordingError& error) {
    throw ShowError(std::string(kFilmOption), error.what());
  }
}

class FilmOutput : public Output {
 public:
  FilmOutput(const std::filesystem::path& target, const FilmSettings& film, const PictureLook& look,
             const SoundSettings& sound, const Clip& clip, OplPort& opl)
      : inspect_(look.inspect) {
    naming([&] { film_.emplace(target, film, look, sound, opl, clip.start()); });
  }

  bool wantsInspection(std::uint64_t) const override { return inspect_; }
  void inspected(const Inspection& inspection) override { inspection_ = &inspection; }

  void frameDone(const Frame& frame) override {
    const Inspection* inspection = inspection_ != nullptr && inspection_->frame == frame.number ? inspection_ : nullptr;
    naming([&] { film_->frameDone(frame, inspection); });
  }
  void holdFinalScreen(const Frame&, std::uint64_t frames) override {
    naming([&] { film_->holdLastFrame(frames); });
  }
  void finish(DotTime) override {
    naming([&] { film_->finish(); });
  }
  void publish() override {
    naming([&] { film_->publish(); });
  }

 private:
  bool inspect_;
  std::optional<ShowRecording> film_;
  const Inspection* inspection_ = nullptr;  // of the frame at hand
};

}  // namespace

std::unique_ptr<Output> makeFilmOutput(const std::filesystem::path& target, const FilmSettings& film,
                                       const PictureLook& look, const SoundSettings& sound, const Clip& clip,
                                       OplPort& opl) {
  return std::make_unique<FilmOutput>(target, film, look, sound, clip, opl);
}

}  // namespace velkor
