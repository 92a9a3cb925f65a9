#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/cli/command_line.h"
#include "app/cli/help_text.h"
#include "app/cli/standard_output.h"
#include "app/files/output_file.h"
#include "app/front_ends.h"
#include "app/output_table.h"
#include "app/quoting/quoted.h"
#include "app/run/interrupt_signals.h"
#include "app/run/show_run.h"
#include "app/settings_sections.h"
#include "app/show_settings.h"
#include "app/sound/song_export.h"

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

// The front end is made once the run has made its outputs, so that a file
// that cannot be made is named before a missing display is.
int playShow(const velkor::ShowSettings& settings, const velkor::CommandLine& commandLine) {
  std::unique_ptr<velkor::FrontEnd> frontEnd;
  velkor::ShowOutcome outcome;
  {
    velkor::ShowRun run(settings.run, settings.sound,
                        velkor::outputOrders(velkor::outputKinds(), commandLine.given, settings));
    frontEnd = commandLine.frontEnd->make(settings);
    outcome = run.play(*frontEnd);
  }
  frontEnd->runEnded(outcome);
  return outcome.exitCode;
}

int run(const velkor::ShowSettings& settings, const velkor::CommandLine& commandLine) {
  if (settings.songExport) {
    try {
      velkor::exportSong(*settings.songExport, settings.sound,
                         velkor::loudnessLevel(*settings.songExport, settings.sound));
    } catch (const std::runtime_error& error) {
      // A signal may have cut it short (a FIFO nobody reads): it ends the
      // export as it ends a run.
      if (velkor::InterruptSignals::caught() == 0) throw velkor::ShowError({}, error.what());
      std::fprintf(stderr, "velkor: %s\n", velkor::printable(error.what()).c_str());
    }
    const int signal = velkor::InterruptSignals::caught();
    return signal == 0 ? 0 : velkor::exitCodeFor(velkor::RunInterrupted{signal});
  }
  return playShow(settings, commandLine);
}

// What the command line asks for, to its exit status.
int runCommandLine(int argc, char** argv) {
  try {
    velkor::ShowSettings settings;
    const velkor::CommandLine commandLine = velkor::parseCommandLine(
        argc, argv, {velkor::outputKinds(), velkor::frontEndKinds(), velkor::settingsSections()}, settings);
    if (!commandLine.run) return commandLine.exitCode;
    return run(settings, commandLine);
  } catch (const velkor::WaitInterrupted& error) {
    // Nothing is put in place; the signal that cut the wait short says how
    // the run ends.
    std::fprintf(stderr, "velkor: %s\n", velkor::printable(error.what()).c_str());
    return velkor::exitCodeFor(velkor::RunInterrupted{velkor::InterruptSignals::caught()});
  } catch (const velkor::ShowError& error) {
    // The run is over by now: its window is closed, its progress line ended.
    std::fprintf(stderr, "velkor: %s\n", velkor::printable(error.what()).c_str());
    return velkor::kExitFailure;
  } catch (const std::bad_alloc&) {
    std::fputs("velkor: out of memory\n", stderr);
    return velkor::kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  holdStandardStreams();
  velkor::abandonRunOutOfMemory();
  // From the start, so that a signal during the checks, which try files,
  // removes what they made.
  const velkor::InterruptSignals interrupts;
  return velkor::withStandardOutputWritten(runCommandLine(argc, argv));
}
