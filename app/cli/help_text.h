// The text of --help, also read by help2man to make the manual page: an
// introduction, the options grouped by use, worked examples and the exit
// statuses, wrapped to a given width. CLI11's own layout is replaced
// because it prints its validators' labels and never wraps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace velkor {

// The groups of --help, in the order they are listed. Every option names one.
inline constexpr const char* kWindowGroup = "Watching in a window";
inline constexpr const char* kHeadlessGroup = "Headless runs and their files";
inline constexpr const char* kSoundGroup = "Sound";
inline constexpr const char* kFilmGroup = "Film";
inline constexpr const char* kGeneralGroup = "General";

// The exit statuses, as --help documents them.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `description` with its default said the one way --help says every default.
std::string withDefault(std::string_view description, std::string_view value);

// The width --help wraps to: the terminal's when standard output is one,
// else 80 columns.
std::size_t helpWidth();

// The whole help of `app`, wrapped to `width` columns.
std::string helpText(const CLI::App& app, std::size_t width);

// Makes `app` print helpText() for --help.
void useHelpText(CLI::App& app);

}  // namespace velkor
