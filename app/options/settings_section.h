// The table of settings that belong to no one output or front end, one row
// per room that owns them: the sound's, the run's. Each row brings its
// options and the checks of them, as the rows of outputs and front ends
// do. The rows are listed where every room can be seen (app/settings_sections.cpp).
#pragma once

#include <span>
#include <string_view>

#include "app/options/option_list.h"

namespace velkor {

struct ShowSettings;

struct SettingsSection {
  std::string_view name;  // "sound"
  void (*addOptions)(OptionList& list, ShowSettings& settings);
  // After parsing, with the front end chosen: throws OptionRefused naming
  // the first of its options that the run would ignore (may be null).
  void (*check)(const GivenOptions& given, const ShowSettings& settings);
  // Where its settings make a run of their own instead of the show (the
  // song's export): throws OptionRefused naming the first option given
  // that such a run would not use (may be null). Checked after every row's
  // own checks, before the front end's.
  void (*checkAlone)(const GivenOptions& given, const ShowSettings& settings);
};

using SettingsSections = std::span<const SettingsSection>;

}  // namespace velkor
