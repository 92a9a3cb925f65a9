// The show filmed as it runs, for either front end: a synthesiser of its own
// renders the AdLib card's sound at the film's rate, each finished frame goes
// into the film with the sound up to its time, and a progress line follows
// on stderr unless quiet. Sound and picture both follow the machine's clock,
// so they stay in step however long the film.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/cli/options.h"
#include "app/film/progress_line.h"
#include "app/cli/record_options.h"
#include "app/film/video_recorder.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/opl_port.h"
#include "app/sound/opl_synth.h"

namespace velkor {

class ShowRecording {
 public:
  // Starts ffmpeg; throws RecordingError if it cannot. `port` must
  // outlive the recording.
  ShowRecording(const RecordOptions& options, unsigned scale, OplEmulator emulator, OplPort& port);
  ShowRecording(const ShowRecording&) = delete;
  ShowRecording& operator=(const ShowRecording&) = delete;

  // `frame` has just been finished; the clock stands at `now`.
  void frameDone(const Frame& frame, DotTime now);
  // Adds the sound up to the end of the last frame's period and completes
  // the film; throws RecordingError on failure.
  void finish();

 private:
  OplSynth synth_;
  VideoRecorder recorder_;
  std::optional<ProgressLine> progress_;
  std::vector<std::int16_t> samples_;
};

// Starts the film the command line asks for, if any, with the emulator it
// names. Returns false, having said why on stderr, if it cannot be started.
bool startRecording(std::optional<ShowRecording>& recording, const Options& options, OplPort& port);

}  // namespace velkor
