#include "app/cli/window_options.h"

#include <CLI/CLI.hpp>

#include <string>

namespace velkor {

namespace {

constexpr unsigned kLargestScale = 16;

}  // namespace

void addWindowOptions(CLI::App& app, WindowOptions& options, CLI::Option* headless) {
  // --scale also sizes a film made with --record, headless or not.
  app.add_option("--scale", options.scale,
                 "Starting window size: N x 320 x 240 at 4:3, N x the raw grid with --aspect square (default 3);"
                 " the size of a --record film")
      ->type_name("N")
      ->check(CLI::Range(1u, kLargestScale));
  CLI::Option* windowOnly[] = {
      app.add_flag("--fullscreen", options.fullscreen,
                   "Start in fullscreen (Alt+Enter or F11 toggles), at a 70 Hz display mode where there is one"),
      app.add_flag("--integer-scale", options.integerScale,
                   "Size the picture in whole multiples of its scale-1 size only"),
      app.add_option_function<std::string>(
             "--aspect",
             [&options](const std::string& name) {
               options.aspect = name == "square" ? PictureAspect::Square : PictureAspect::Monitor;
             },
             "Picture shape: 4:3 (a VGA monitor, default) or square (the raw 320x400 or 720x400 grid)")
          ->type_name("4:3|square")
          ->check(CLI::IsMember({"4:3", "square"})),
      app.add_flag("--stats", options.stats,
                   "At exit, print the frame pacing, audio latency and CPU use of the window run on stderr"),
  };
  for (CLI::Option* option : windowOnly) option->excludes(headless);
}

}  // namespace velkor
