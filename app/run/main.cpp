#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "app/cli/options.h"
#include "app/run/headless.h"
#include "app/run/interrupt_signals.h"
#include "app/run/show_run.h"
#include "app/sound/song_export.h"
#include "app/window/window.h"

namespace {

// A standard stream closed at the start would make the first file the
// program opens land on its number, so that the transcript or a message
// went into it: each is held on /dev/null instead, opened for reading only,
// so that a write to it still fails as on a closed stream.
void holdStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDONLY) < 0) ::_exit(1);
  }
}

// What a headless run says of how it ended; the window's viewer sees it.
void noteHeadlessEnd(const velkor::ShowOutcome& outcome, const velkor::Options& options) {
  const auto frame = static_cast<unsigned long long>(outcome.lastFrame);
  if (outcome.end == velkor::RunEnd::FrameLimit && !options.record.quiet) {
    std::fprintf(stderr, "velkor: stopped after frame %llu%s\n", frame,
                 options.frames ? "" : " (the limit of a headless run without --frames)");
  }
  if (outcome.end == velkor::RunEnd::Interrupted) {
    std::fprintf(stderr, "velkor: interrupted after frame %llu; the files written so far are complete\n", frame);
  }
}

int run(const velkor::Options& options) {
  if (options.sound.exportSong) {
    try {
      velkor::exportSong(options.sound);
    } catch (const std::runtime_error& error) {
      // A signal may have cut it short (a FIFO nobody reads): it ends the
      // export as it ends a run.
      if (velkor::InterruptSignals::caught() == 0) throw velkor::ShowError({}, error.what());
      std::fprintf(stderr, "velkor: %s\n", error.what());
    }
    const int signal = velkor::InterruptSignals::caught();
    return signal == 0 ? 0 : velkor::exitCodeFor(velkor::RunInterrupted{signal});
  }
  if (!options.headless) return velkor::runWindowed(options).exitCode;
  const velkor::ShowOutcome outcome = velkor::runHeadless(options);
  noteHeadlessEnd(outcome, options);
  return outcome.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  holdStandardStreams();
  // From the start, so that a signal during the checks, which try files,
  // removes what they made.
  const velkor::InterruptSignals interrupts;
  const velkor::ParsedCommandLine commandLine = velkor::parseCommandLine(argc, argv);
  if (!commandLine.options) return commandLine.exitCode;
  try {
    return run(*commandLine.options);
  } catch (const velkor::ShowError& error) {
    // The run is over by now: its window is closed, its progress line ended.
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
}
