// The front ends the program can run the show on, one row each (see
// app/cli/front_end_kinds.h).
#pragma once

#include "app/cli/front_end_kinds.h"

namespace velkor {

FrontEndKinds frontEndKinds();

}  // namespace velkor
