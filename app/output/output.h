// One file (or folder) a run makes of the show, whichever front end
// watches: brought up to the end of every frame, told how long the final
// screen is held, finished, and put in place. An output appears whole when
// the run completes, or not at all: one never put in place is removed when
// it is destroyed.
#pragma once

#include <cstdint>

#include "app/front_end/inspection.h"
#include "platform/clock.h"
#include "platform/vga/frame.h"

namespace velkor {

// Every member throws std::runtime_error (ShowError to name its option) on
// failure, which ends the run.
class Output {
 public:
  virtual ~Output() = default;

  // Whether it looks at the picture of frame `number`, asked as the frame
  // before it ends; the machine builds no picture that nobody looks at, and
  // the frame comes without pixels then.
  virtual bool wantsPicture(std::uint64_t /*number*/) const { return true; }
  // Whether it shows the model's record of frame `number` beside its
  // picture; the record is then handed over (inspected) just before the
  // frame.
  virtual bool wantsInspection(std::uint64_t /*number*/) const { return false; }
  virtual void inspected(const Inspection& /*inspection*/) {}
  // `frame` is finished: the output takes it and the sound up to its end.
  virtual void frameDone(const Frame& frame) = 0;
  // The program has ended with `frame` on screen, which people watching
  // see for `frames` more frame periods.
  virtual void holdFinalScreen(const Frame& /*frame*/, std::uint64_t /*frames*/) {}
  // The run has completed at `end`: the output is written out whole, still
  // under a name of its own.
  virtual void finish(DotTime end) = 0;
  // After every output has finished: this one takes its name.
  virtual void publish() = 0;
};

}  // namespace velkor
