#include "app/process_end/process_end.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>

#include <unistd.h>

namespace velkor {

namespace {

// A signal handler can reach nothing but objects of static storage: the
// program's only flag of the signal caught, and its cleanups.
volatile std::sig_atomic_t caughtSignal = 0;

constexpr std::size_t kCleanups = static_cast<std::size_t>(EmergencyCleanup::kCount);
std::atomic<void (*)()> cleanups[kCleanups] = {};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

}  // namespace

int endingSignal() { return caughtSignal; }

bool noteEndingSignal(int signal) {
  if (caughtSignal != 0) return false;
  caughtSignal = signal;
  return true;
}

bool setEmergencyCleanup(EmergencyCleanup step, void (*cleanup)()) {
  cleanups[static_cast<std::size_t>(step)].store(cleanup);
  return true;
}

void runEmergencyCleanups() {
  for (const std::atomic<void (*)()>& cleanup : cleanups) {
    if (void (*const run)() = cleanup.load()) run();
  }
}

void abandonProcess(const char* message, int exitCode) {
  runEmergencyCleanups();
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, std::strlen(message));
  ::_exit(exitCode);
}

}  // namespace velkor
