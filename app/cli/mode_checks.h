// Options that would have no effect in the run the command line asks for
// are refused before it starts, each with one line saying why.
#pragma once

#include "app/cli/options.h"

namespace CLI {
class App;
}

namespace velkor {

// Fail with CLI::ValidationError naming an output given an empty path, or
// a name of a kind the output cannot make.
void refuseEmptyPaths(const Options& options, OutputKinds outputs);
void checkOutputKinds(const Options& options, OutputKinds outputs);

// The last frame a headless run shows: --frames, or the default limit.
std::uint64_t lastHeadlessFrame(const Options& options);

// Fails with CLI::ValidationError naming the first option given that the
// chosen run would ignore, or whose output could not be written whole: the
// song's export takes almost nothing else, and `frontEnd` checks the rest.
void checkOptionsHaveEffect(const CLI::App& app, const Options& options, const FrontEndKind& frontEnd);

// The checks of the front ends' rows. A headless run refuses keys and
// frames past its last frame, and a WAV too long for the format; the window
// refuses what only a headless run does.
void checkHeadlessOptions(const CLI::App& app, const Options& options);
void checkWindowOptions(const CLI::App& app, const Options& options);

}  // namespace velkor
