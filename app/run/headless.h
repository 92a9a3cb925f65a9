// Runs the show on the model with no window and no sound device, as fast as
// the host allows: the frames --png-frames picks go to PNG files in --png.
#pragma once

#include <memory>

#include "app/cli/options.h"
#include "app/front_end/front_end.h"

namespace velkor {

// Says at the end where a run without a viewer stopped, unless --quiet.
std::unique_ptr<FrontEnd> makeHeadless(const Options& options);

}  // namespace velkor
