// The viewer a headless recording has when no --keys are given: it watches
// the title screen until the song has played once, presses the space bar,
// and answers each question of the closing dialogue two seconds after it
// appears, so that the film holds the whole show.
#pragma once

#include <vector>

#include "app/cli/key_script.h"

namespace velkor {

std::vector<ScriptedKey> wholeShowViewer();

}  // namespace velkor
