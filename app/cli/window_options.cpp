#include "app/cli/window_options.h"

#include <CLI/CLI.hpp>

#include <string>

#include "app/cli/choice_option.h"
#include "app/cli/help_text.h"
#include "app/cli/values/decimal.h"

namespace velkor {

namespace {

constexpr unsigned kLargestScale = 16;

}  // namespace

void addWindowOptions(CLI::App& app, WindowOptions& options, std::span<CLI::Option* const> otherFrontEnds) {
  // --scaling and --integer-scale also shape a film made with --record, headless or not.
  app.add_option_function<std::string>(
         "--scaling",
         [&options](const std::string& name) {
           options.scaling = name == "nearest" ? Scaling::Nearest : Scaling::Sharp;
         },
         withDefault("How the picture is scaled, in the window and in a film: sharp, every scan line and column the"
                     " same share of it with at most one blended row or column at each edge; or nearest, each"
                     " pixel the one under its centre (lines 1 or 2 rows thick at most sizes)",
                     "sharp"))
      ->type_name("HOW")
      ->check(oneOf({"sharp", "nearest"}))
      ->group(kWindowGroup);
  app.add_flag("--integer-scale", options.integerScale,
               "Size the picture in whole multiples of 320x240 (of the raw grid with --aspect square) only, in the"
               " window and in a film")
      ->group(kWindowGroup);
  app.add_flag("--crt", options.crt,
               "Show the picture as a VGA monitor of the time did: faint scan lines, the aperture grille, a slight"
               " softness and glow, the monitor's gamma; in the window (OpenGL 3.3; C toggles it) and in a film")
      ->group(kWindowGroup);
  CLI::Option* windowOnly[] = {
      app.add_option(
             "--scale", options.scale,
             withDefault("Window size: N x 320x240 at 4:3, or N x the raw grid with --aspect square", "3, 960x720"))
          ->type_name("N")
          ->transform(decimalIn(1, kLargestScale))
          ->group(kWindowGroup),
      app.add_flag("--fullscreen", options.fullscreen,
                   "Start in fullscreen, at a 70 Hz display mode where there is one; F11 or Alt+Enter toggles it")
          ->group(kWindowGroup),
      app.add_option_function<std::string>(
             "--aspect",
             [&options](const std::string& name) {
               options.aspect = name == "square" ? PictureAspect::Square : PictureAspect::Monitor;
             },
             withDefault("Picture shape: 4:3, as on a VGA monitor, or square, the raw 320x400 or 720x400 grid", "4:3"))
          ->type_name("SHAPE")
          ->check(oneOf({"4:3", "square"}))
          ->group(kWindowGroup),
      app.add_option("--screenshots", options.screenshots,
                     withDefault("Where F12 saves the frame on screen, as velkor-frame-000001.png and on",
                                 "the current directory"))
          ->type_name("DIR")
          ->group(kWindowGroup),
      app.add_flag("--stats", options.stats,
                   "At exit, print the frame pacing, audio latency and CPU use of the window run on stderr")
          ->group(kWindowGroup),
  };
  for (CLI::Option* option : windowOnly) {
    for (CLI::Option* frontEnd : otherFrontEnds) option->excludes(frontEnd);
  }
}

}  // namespace velkor
