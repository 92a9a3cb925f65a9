// The text of --help, also read by help2man to make the manual page: an
// introduction, the options grouped by use, worked examples and the exit
// statuses, wrapped to a given width. CLI11's own layout is replaced
// because it prints its validators' labels and never wraps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/options/option_list.h"

namespace CLI {
class App;
}

namespace velkor {

// The heading of each group of --help.
std::string optionGroupName(OptionGroup group);

// The exit statuses, as --help documents them.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The width --help wraps to: the terminal's when standard output is one,
// else 80 columns.
std::size_t helpWidth();

// The whole help of `app`, wrapped to `width` columns.
std::string helpText(const CLI::App& app, std::size_t width);

// Makes `app` print helpText() for --help.
void useHelpText(CLI::App& app);

}  // namespace velkor
