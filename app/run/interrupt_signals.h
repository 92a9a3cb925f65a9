// Ctrl+C (SIGINT) and SIGTERM as a request to end a run cleanly. While an
// InterruptSignals object lives, the two signals only set a flag; the run
// looks at it at each frame boundary and throws RunInterrupted, so that the
// files written so far are completed as at a normal end. The handler does
// nothing else: no I/O, no allocation. A second signal while the files are
// being completed ends the process at once.
#pragma once

#include <signal.h>

namespace velkor {

struct RunInterrupted {
  int signal = 0;
};

class InterruptSignals {
 public:
  InterruptSignals();   // installs the handlers
  ~InterruptSignals();  // puts the previous handlers back
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The signal caught, or 0.
  static int caught();
  // Throws RunInterrupted once a signal has been caught.
  static void throwIfCaught();

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

// The conventional exit code of a run ended by `signal`: 128 + its number.
int exitCodeFor(const RunInterrupted& interrupted);

}  // namespace velkor
