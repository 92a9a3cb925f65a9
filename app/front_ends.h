// The ways of watching the show, one row each (see app/options/front_end_kind.h).
#pragma once

#include "app/options/front_end_kind.h"

namespace velkor {

FrontEndKinds frontEndKinds();

}  // namespace velkor
