// The table of front ends, one row per way of watching the show: the flag
// that picks it (the one without a flag runs when none is given), the
// checks of the options it takes, and how to make it. The rows are made
// where every front end can be seen (app/front_ends.cpp).
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "app/front_end/front_end.h"

namespace CLI {
class App;
}

namespace velkor {

struct Options;

struct FrontEndKind {
  std::string_view name;  // "window"
  std::string_view flag;  // "--headless"; empty for the front end run without one
  std::string_view help;  // of the flag
  const char* group;      // of the flag: one of the groups of help_text.h
  Viewer viewer;
  // After parsing: fails with CLI::ValidationError naming the first option
  // given that this front end would ignore.
  void (*checkOptions)(const CLI::App& app, const Options& options);
  // Made once the run has made its outputs; throws ShowError.
  std::unique_ptr<FrontEnd> (*make)(const Options& options);
};

using FrontEndKinds = std::span<const FrontEndKind>;

}  // namespace velkor
