// The front end of a run nobody watches: the machine runs as fast as the
// host allows, the frames go to the run's outputs alone, and no sound
// device plays. It says at the end where the run stopped.
#pragma once

#include <memory>

#include "app/front_end/front_end.h"

namespace velkor {

// `quiet`: no note when the run stops at its frame limit; `framesGiven`:
// that limit is --frames, not the limit of a headless run.
std::unique_ptr<FrontEnd> makeHeadless(bool quiet, bool framesGiven);

}  // namespace velkor
