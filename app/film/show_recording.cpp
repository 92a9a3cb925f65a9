#include "app/film/show_recording.h"

#include <memory>

#include "app/loudness/loudness_level.h"
#include "app/quoting/quoted.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

std::unique_ptr<SoundLevel> levelFor(const std::filesystem::path& path, const FilmSettings& film,
                                     const SoundSettings& sound, unsigned sampleRate) {
  const std::optional<double> loudness = filmLoudness(film, sound.loudness);
  if (!loudness) return nullptr;
  return std::make_unique<LoudnessLevel>(*loudness, sampleRate, shellQuoted(path.native()));
}

}  // namespace

ShowRecording::ShowRecording(const std::filesystem::path& path, const FilmSettings& film, const PictureLook& look,
                             const SoundSettings& sound, OplPort& port, DotTime start)
    : soundRate_(OplSynth::rateAlongside(sound.emulator.value_or(kDefaultFileEmulator),
                                         VideoRecorder::kFilmSampleRate)),
      synth_(sound.emulator.value_or(kDefaultFileEmulator), soundRate_, sound.card),
      recorder_(path, {filmSize(filmSize(film), look), look, film.forUpload}, soundRate_,
                {*filmKindFor(path), film.lossless, filmFramesPerSecond(film), film.forUpload},
                levelFor(path, film, sound, soundRate_)),
      retiming_(filmFramesPerSecond(film), filmConversion(film)),
      start_(start) {
  synth_.dropBefore(start);
  port.addListener(&synth_);
}

void ShowRecording::addFrame(const Frame& frame, const Inspection* inspection) {
  recorder_.addSamples(samples_);
  // A film frame at a rate of its own shows the inspector of the last model frame it takes in.
  retiming_.take(frame, [this, inspection](const Frame& filmFrame) { recorder_.addFrame(filmFrame, inspection); });
  last_ = frame;
  if (inspection != nullptr) {
    lastInspection_ = *inspection;
  } else {
    lastInspection_.reset();
  }
}

void ShowRecording::frameDone(const Frame& frame, const Inspection* inspection) {
  samples_.clear();
  synth_.renderUntil(frame.end, samples_);
  addFrame(frame, inspection);
}

void ShowRecording::holdLastFrame(std::uint64_t frames) {
  for (std::uint64_t i = 0; i < frames; ++i) {
    samples_.clear();
    synth_.renderUntil(start_ + (retiming_.modelFrames() + 1) * VideoTiming::kDotsPerFrame, samples_);
    const std::optional<Inspection> held = lastInspection_;
    addFrame(last_, held ? &*held : nullptr);
  }
}

void ShowRecording::finish() {
  retiming_.finish([this](const Frame& filmFrame) {
    recorder_.addFrame(filmFrame, lastInspection_ ? &*lastInspection_ : nullptr);
  });
  // Film frame n lasts from (n - 1) to n of the film's frame periods; the
  // sound runs to the end of the last one, so that both streams end
  // together.
  samples_.clear();
  synth_.renderUntil(start_ + retiming_.filmTime(retiming_.filmFrames()), samples_);
  recorder_.addSamples(samples_);
  recorder_.finish();
}

void ShowRecording::publish() { recorder_.publish(); }

}  // namespace velkor
