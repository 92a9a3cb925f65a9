// The command-line options of the window: its size, fullscreen, how the
// picture is scaled into it (and into a film), and the opt-in pacing report.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "app/picture/picture_scaler.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace velkor {

// The shape the picture is shown in: that of a VGA monitor's screen, or the
// adapter's raw grid with square pixels (320 x 400 scan lines, 720 x 400 in text mode).
enum class PictureAspect { Monitor, Square };

struct WindowOptions {
  unsigned scale = 3;                                // 960 x 720 at the monitor's aspect
  std::optional<std::filesystem::path> screenshots;  // where F12 saves, else the current directory
  bool fullscreen = false;
  bool integerScale = false;         // in a film too
  Scaling scaling = Scaling::Sharp;  // in a film too
  bool crt = false;                 // the CRT look, in a film too
  PictureAspect aspect = PictureAspect::Monitor;
  bool stats = false;
};

// The window options exclude the flags of the other front ends.
void addWindowOptions(CLI::App& app, WindowOptions& options, std::span<CLI::Option* const> otherFrontEnds);

}  // namespace velkor
