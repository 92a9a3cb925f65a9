// The outputs a run can make, one row each (see app/cli/output_kinds.h).
#pragma once

#include "app/cli/output_kinds.h"

namespace velkor {

OutputKinds outputKinds();

}  // namespace velkor
