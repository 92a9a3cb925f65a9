#include "app/run/interrupt_signals.h"

#include <csignal>

namespace velkor {

namespace {

// A signal handler can reach nothing but objects of static storage: this
// flag is the program's only one, set by the handler, cleared when the
// handlers are installed.
volatile std::sig_atomic_t caughtSignal = 0;

void noteSignal(int signal) { caughtSignal = signal; }

}  // namespace

InterruptSignals::InterruptSignals() {
  caughtSignal = 0;
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking wait on a pipe returns early, and the run sees
  // the flag at its next frame. SA_RESETHAND: a second signal ends the
  // process at once, as it would without us.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previousInterrupt_);
  sigaction(SIGTERM, &action, &previousTerminate_);
}

InterruptSignals::~InterruptSignals() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
}

int InterruptSignals::caught() { return caughtSignal; }

void InterruptSignals::throwIfCaught() {
  if (caughtSignal != 0) throw RunInterrupted{caughtSignal};
}

int exitCodeFor(const RunInterrupted& interrupted) { return 128 + interrupted.signal; }

}  // namespace velkor
