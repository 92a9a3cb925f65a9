#include "app/run/interrupt_signals.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/files/temporary_files.h"
#include "app/process_end/process_end.h"

namespace velkor {

namespace {

// The handlers a fault hands on to once the temporaries are gone (the
// system's, or a sanitizer's), as the outermost InterruptSignals found them.
struct sigaction faultDefaults[NSIG] {};

void noteSignal(int signal) {
  if (signal == SIGQUIT) abandonProcess("velkor: quit; the unfinished files are removed\n", 128 + signal);
  if (noteEndingSignal(signal)) return;
  abandonProcess("velkor: a second signal; the unfinished files are removed\n", 128 + signal);
}

void cleanUpAfterFault(int signal, siginfo_t* info, void*) {
  runEmergencyCleanups();
  sigaction(signal, &faultDefaults[signal], nullptr);
  // A fault of the code itself happens again as this handler returns, and
  // is taken as it would have been; one sent is sent again, and held until
  // then.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

}  // namespace

InterruptSignals::InterruptSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  action.sa_mask = runEndingSignals();
  // No SA_RESTART: a blocking wait on a pipe returns early, and the run sees
  // the flag at its next frame.
  action.sa_flags = 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction fault {};
  fault.sa_sigaction = cleanUpAfterFault;
  fault.sa_mask = runEndingSignals();
  fault.sa_flags = SA_SIGINFO;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&runEndingSignals(), signal) == 1) {
      sigaction(signal, &action, &previous_[signal]);
    } else if (signal == SIGPIPE || signal == SIGXFSZ) {
      sigaction(signal, &ignore, &previous_[signal]);
    } else if (sigismember(&faultSignals(), signal) == 1) {
      sigaction(signal, &fault, &previous_[signal]);
      if (previous_[signal].sa_sigaction != cleanUpAfterFault) faultDefaults[signal] = previous_[signal];
    }
  }
}

InterruptSignals::~InterruptSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&runEndingSignals(), signal) == 1 || sigismember(&faultSignals(), signal) == 1 ||
        signal == SIGPIPE || signal == SIGXFSZ) {
      sigaction(signal, &previous_[signal], nullptr);
    }
  }
}

int InterruptSignals::caught() { return endingSignal(); }

void InterruptSignals::throwIfCaught() {
  if (const int signal = endingSignal(); signal != 0) throw RunInterrupted{signal};
}

int exitCodeFor(const RunInterrupted& interrupted) { return 128 + interrupted.signal; }

void abandonRunOutOfMemory() {
  std::set_terminate([] {
    if (const std::exception_ptr exception = std::current_exception()) {
      try {
        std::rethrow_exception(exception);
      } catch (const std::bad_alloc&) {
        abandonProcess("velkor: out of memory; the unfinished files are removed\n", 1);
      } catch (...) {
      }
    }
    std::abort();
  });
}

}  // namespace velkor
