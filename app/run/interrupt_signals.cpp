#include "app/run/interrupt_signals.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

#include "app/files/temporary_files.h"
#include "app/film/child_process.h"

namespace velkor {

namespace {

// A signal handler can reach nothing but objects of static storage: this
// flag is the program's only one, set by the handler.
volatile std::sig_atomic_t caughtSignal = 0;

void noteSignal(int signal) {
  if (caughtSignal == 0) {
    caughtSignal = signal;
    return;
  }
  abandonRun("velkor: a second signal; the unfinished files are removed\n", 128 + signal);
}

}  // namespace

InterruptSignals::InterruptSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a blocking wait on a pipe returns early, and the run sees
  // the flag at its next frame.
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe_);
}

InterruptSignals::~InterruptSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  sigaction(SIGPIPE, &previousPipe_, nullptr);
}

int InterruptSignals::caught() { return caughtSignal; }

void InterruptSignals::throwIfCaught() {
  if (caughtSignal != 0) throw RunInterrupted{caughtSignal};
}

int exitCodeFor(const RunInterrupted& interrupted) { return 128 + interrupted.signal; }

void abandonRun(const char* message, int exitCode) {
  killAllChildren();
  removeAllTemporaries();
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, std::strlen(message));
  ::_exit(exitCode);
}

}  // namespace velkor
