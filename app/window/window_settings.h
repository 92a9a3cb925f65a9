// How the window shows the show: its size and shape, fullscreen, where F12
// saves, and the opt-in pacing report. How the picture is drawn in it is
// the picture's look, which a film shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/options/option_list.h"

namespace velkor {

// The shape the picture is shown in: that of a VGA monitor's screen, or the
// adapter's raw grid with square pixels (320 x 400 scan lines, 720 x 400 in text mode).
enum class PictureAspect { Monitor, Square };

struct WindowSettings {
  unsigned scale = 3;                                // 960 x 720 at the monitor's aspect
  std::optional<std::filesystem::path> screenshots;  // where F12 saves, else the current directory
  bool fullscreen = false;
  PictureAspect aspect = PictureAspect::Monitor;
  bool stats = false;
};

inline constexpr std::string_view kScreenshotsOption = "--screenshots";

// The window's own options, which no other front end takes.
void addWindowOptions(OptionList& list, WindowSettings& window);

}  // namespace velkor
