#include "app/film/show_recording.h"

#include "platform/vga/video_timing.h"

namespace velkor {

ShowRecording::ShowRecording(const std::filesystem::path& path, const FilmSettings& film, const PictureLook& look,
                             OplEmulator emulator, OplPort& port, DotTime start)
    : soundRate_(OplSynth::rateAlongside(emulator, VideoRecorder::kFilmSampleRate)),
      synth_(emulator, soundRate_),
      recorder_(path, {filmSize(film.size, look), look}, soundRate_, {*filmKindFor(path), film.lossless}),
      start_(start) {
  synth_.dropBefore(start);
  port.addListener(&synth_);
}

void ShowRecording::frameDone(const Frame& frame, const Inspection* inspection) {
  samples_.clear();
  synth_.renderUntil(frame.end, samples_);
  recorder_.addSamples(samples_);
  recorder_.addFrame(frame, inspection);
  last_ = frame;
  if (inspection != nullptr) {
    lastInspection_ = *inspection;
  } else {
    lastInspection_.reset();
  }
}

void ShowRecording::holdLastFrame(std::uint64_t frames) {
  for (std::uint64_t i = 0; i < frames; ++i) {
    samples_.clear();
    synth_.renderUntil(start_ + (recorder_.framesAdded() + 1) * VideoTiming::kDotsPerFrame, samples_);
    recorder_.addSamples(samples_);
    recorder_.addFrame(last_, lastInspection_ ? &*lastInspection_ : nullptr);
  }
}

void ShowRecording::finish() {
  // Film frame n lasts from (n - 1) to n frame periods; the sound runs to
  // the end of the last one, so that both streams end together.
  samples_.clear();
  synth_.renderUntil(start_ + recorder_.framesAdded() * VideoTiming::kDotsPerFrame, samples_);
  recorder_.addSamples(samples_);
  recorder_.finish();
}

void ShowRecording::publish() { recorder_.publish(); }

}  // namespace velkor
