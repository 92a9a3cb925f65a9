#include "app/film/show_recording.h"

#include <cstdio>

#include "platform/video_timing.h"

namespace velkor {

ShowRecording::ShowRecording(const RecordOptions& options, unsigned scale, OplEmulator emulator, OplPort& port)
    : synth_(emulator, VideoRecorder::kFilmSampleRate),
      recorder_(*options.file, filmSizeForScale(scale), VideoRecorder::kFilmSampleRate,
                {*filmKindFor(*options.file), options.lossless}) {
  if (!options.quiet) progress_.emplace(stderr);
  port.addListener(&synth_);
}

void ShowRecording::frameDone(const Frame& frame) {
  samples_.clear();
  synth_.renderUntil(frame.end, samples_);
  recorder_.addSamples(samples_);
  recorder_.addFrame(frame);
  if (progress_) progress_->update(recorder_.framesAdded());
}

void ShowRecording::finish() {
  // Film frame n lasts from (n - 1) to n frame periods; the sound runs to
  // the end of the last one, so that both streams end together.
  samples_.clear();
  synth_.renderUntil(recorder_.framesAdded() * VideoTiming::kDotsPerFrame, samples_);
  recorder_.addSamples(samples_);
  recorder_.finish();
  if (progress_) progress_->finish(recorder_.framesAdded());
}

}  // namespace velkor
