// Options that would have no effect in the run the command line asks for
// are refused before it starts, each with one line saying why.
#pragma once

#include "app/cli/options.h"

namespace CLI {
class App;
}

namespace velkor {

// Fails with CLI::ValidationError naming an option given an empty path.
void refuseEmptyPaths(const Options& options);

// The last frame a headless run shows: --frames, or the default limit.
std::uint64_t lastHeadlessFrame(const Options& options);

// Fails with CLI::ValidationError naming the first option given that the
// chosen run would ignore, or whose output could not be written whole.
void checkOptionsHaveEffect(const CLI::App& app, const Options& options);

}  // namespace velkor
