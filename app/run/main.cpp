#include "app/run/headless.h"
#include "app/cli/options.h"
#include "app/sound/sound_outputs.h"
#include "app/window/window.h"

int main(int argc, char** argv) {
  const velkor::ParsedCommandLine commandLine = velkor::parseCommandLine(argc, argv);
  if (!commandLine.options) return commandLine.exitCode;
  const velkor::Options& options = *commandLine.options;
  if (options.sound.exportSong) return velkor::runSongExport(*options.sound.exportSong);
  if (options.headless) return velkor::runHeadless(options);
  return velkor::runWindowed(options);
}
