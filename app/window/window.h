// Plays the show in a window with sound, in step with the wall clock.
#pragma once

#include "app/cli/options.h"

namespace velkor {

// Returns the process exit code: the program's own, 0 when the window is
// closed, 1 when there is no display.
int runWindowed(const Options& options);

}  // namespace velkor
