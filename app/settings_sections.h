// The settings that belong to no one output or front end, one row per
// room (see app/options/settings_section.h).
#pragma once

#include "app/options/settings_section.h"

namespace velkor {

SettingsSections settingsSections();

}  // namespace velkor
