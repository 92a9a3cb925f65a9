// Runs the show on the model with no window and no sound device.
#pragma once

#include "app/cli/options.h"

namespace velkor {

// Returns the process exit code.
int runHeadless(const Options& options);

}  // namespace velkor
