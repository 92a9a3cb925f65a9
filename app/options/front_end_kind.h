// The table of front ends, one row per way of watching the show: the flag
// that picks it (the one without a flag runs when none is given), the
// options of its own and the checks of them, and how to make it from its
// own settings. The rows are listed where every front end can be seen
// (app/front_ends.cpp).
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "app/front_end/front_end.h"
#include "app/options/option_list.h"

namespace velkor {

struct ShowSettings;

struct FrontEndKind {
  std::string_view name;  // "window"
  std::string_view flag;  // "--headless"; empty for the front end run without one
  std::string_view help;  // of the flag
  OptionGroup group;      // of the flag
  Viewer viewer;
  // Adds the options of its own (may be null); those marked frontEndOnly
  // are excluded by the flags of the other front ends.
  void (*addOptions)(OptionList& list, ShowSettings& settings);
  // After parsing, when it is the front end chosen: throws OptionRefused
  // naming the first option given that it would ignore (may be null).
  void (*check)(const GivenOptions& given, const ShowSettings& settings);
  // Made once the run has made its outputs; throws ShowError.
  std::unique_ptr<FrontEnd> (*make)(const ShowSettings& settings);
};

using FrontEndKinds = std::span<const FrontEndKind>;

}  // namespace velkor
