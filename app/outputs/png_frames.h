// The frames --png-frames picks, as PNG files in the --png folder: an
// output of the run like the others, made in a folder of its own beside
// the target and put in place as a whole.
#pragma once

#include <filesystem>
#include <memory>

#include "app/cli/options.h"
#include "app/output/output.h"
#include "platform/opl_port.h"

namespace velkor {

// The folder is made with the first frame it holds, so that a run that
// cannot be set up leaves none behind.
std::unique_ptr<Output> makePngFrames(const std::filesystem::path& target, const Options& options, OplPort& opl);

}  // namespace velkor
