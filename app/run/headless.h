// Runs the show on the model with no window and no sound device, as fast as
// the host allows: the frames --png-frames picks go to PNG files in --png.
#pragma once

#include "app/cli/options.h"
#include "app/run/show_run.h"

namespace velkor {

// Throws ShowError.
ShowOutcome runHeadless(const Options& options);

}  // namespace velkor
