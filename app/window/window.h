// Plays the show in a window with sound, in step with the wall clock.
#pragma once

#include "app/cli/options.h"
#include "app/run/show_run.h"

namespace velkor {

// Ends with the program's exit code, 0 when the window is closed. Throws
// ShowError, also when there is no display.
ShowOutcome runWindowed(const Options& options);

}  // namespace velkor
