// The signals that end a run: Ctrl+C (SIGINT), SIGTERM and SIGHUP. While an
// InterruptSignals object lives, the first of them only sets a flag; the run
// looks at it at each frame boundary and throws RunInterrupted, so that the
// files written so far are completed as at a normal end. A second one
// abandons the run at once: every temporary file is removed, every helper
// program killed, and the process ends with 128 + its number. SIGPIPE is
// ignored meanwhile, so that a write to a pipe nobody reads fails with
// EPIPE, which the run reports, instead of ending the process with its
// files half-written.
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
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[3]{};
  struct sigaction previousPipe_ {};
};

// The conventional exit code of a run ended by `signal`: 128 + its number.
int exitCodeFor(const RunInterrupted& interrupted);

// Ends the process at once with `exitCode`, after `message` on stderr,
// removing every temporary file and killing every helper; safe in a signal
// handler.
[[noreturn]] void abandonRun(const char* message, int exitCode);

}  // namespace velkor
