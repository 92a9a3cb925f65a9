// One run of the show: the machine with the intro on it, and everything a
// run makes of it whichever front end watches. The run is the machine's
// host. At the end of every frame it brings its outputs (sound files, film,
// frames) up to the frame's end, renders the live sound the front end plays,
// hands the frame on, passes the keys the viewer typed to the keyboard, and
// ends the run when a signal has come, the viewer has closed the show or the
// frame limit is reached. It returns one outcome, or throws one error type. A
// front end is only what it alone can be: a sink for finished frames and a
// source of keys.
#pragma once

#include <memory>

#include <vector>

#include "app/front_end/front_end.h"
#include "app/options/output_kind.h"
#include "app/run/run_settings.h"
#include "app/sound/sound_settings.h"

namespace velkor {

class ShowRun {
 public:
  // Sets up the machine and makes the outputs ordered, in their order;
  // the live sound a front end plays is made as `sound` says. Throws
  // ShowError when an output cannot be made.
  ShowRun(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs = {});
  ~ShowRun();  // removes the outputs not yet complete
  ShowRun(const ShowRun&) = delete;
  ShowRun& operator=(const ShowRun&) = delete;

  // Plays the show on `frontEnd` to its end; then completes every output.
  // Throws ShowError. Call it once.
  ShowOutcome play(FrontEnd& frontEnd);

 private:
  class Playing;
  std::unique_ptr<Playing> playing_;
};

}  // namespace velkor
