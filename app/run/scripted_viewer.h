// The viewer a headless run has when no --keys are given: it watches the
// title screen until the song has played once, presses the space bar, and
// answers each question of the closing dialogue two seconds after it
// appears, so that the run holds the whole show once and ends.
#pragma once

#include <cstdint>
#include <vector>

#include "app/values/key_script.h"

namespace velkor {

std::vector<ScriptedKey> wholeShowViewer();
// The number of the frame the program ends with before such a viewer: the
// credit line's.
std::uint64_t wholeShowFrames();

}  // namespace velkor
