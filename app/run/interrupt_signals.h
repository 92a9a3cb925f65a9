// The signals that tell the process to end (runEndingSignals(): Ctrl+C,
// SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXCPU, the real-time ones and the
// others whose default ends a process). While an InterruptSignals object
// lives, the first of them only sets a flag (endingSignal()); the run looks
// at it at each frame boundary and throws RunInterrupted, so that the files
// written so far are completed as at a normal end. SIGQUIT (Ctrl+\), or a
// second signal, abandons the run at once (abandonProcess()): every temporary
// file is removed, every helper program killed, and the process ends with
// 128 + the signal's number.
// SIGPIPE and SIGXFSZ are ignored meanwhile, so that a write to a pipe
// nobody reads fails with EPIPE and one past the file-size limit with
// EFBIG, which the run reports, instead of ending the process with its
// files half-written. A fault (SIGSEGV, SIGABRT, ...) removes the
// temporaries and kills the helpers before the process dies of it as it
// would have.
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
  struct sigaction previous_[NSIG] {};
};

// The conventional exit code of a run ended by `signal`: 128 + its number.
int exitCodeFor(const RunInterrupted& interrupted);

// Memory that runs out where it cannot be caught (in a destructor, or on a
// thread of its own) abandons the process with our one line and exit status
// 1, instead of the C++ runtime's words and SIGABRT.
void abandonRunOutOfMemory();

}  // namespace velkor
