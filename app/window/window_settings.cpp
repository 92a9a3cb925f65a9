#include "app/window/window_settings.h"

#include <array>
#include <string>
#include <vector>

namespace velkor {

namespace {

constexpr unsigned kLargestScale = 16;

// The shapes, by the names --aspect gives them.
struct AspectName {
  const char* name;
  PictureAspect aspect;
};
constexpr std::array<AspectName, 2> kAspects{{{"4:3", PictureAspect::Monitor}, {"square", PictureAspect::Square}}};

std::vector<std::string> aspectNames() {
  std::vector<std::string> names;
  for (const AspectName& shape : kAspects) names.emplace_back(shape.name);
  return names;
}

}  // namespace

void addWindowOptions(OptionList& list, WindowSettings& window) {
  list.number({"--scale", "N",
               withDefault("Window size: N x 320x240 at 4:3, or N x the raw grid with --aspect square", "3, 960x720"),
               OptionGroup::Window, true},
              1, kLargestScale, [&window](std::uint64_t scale) { window.scale = static_cast<unsigned>(scale); });
  list.flag({"--fullscreen", "",
             "Start in fullscreen, at a 70 Hz display mode where there is one; F11 or Alt+Enter toggles it",
             OptionGroup::Window, true},
            window.fullscreen);
  list.choice(
      {"--aspect", "SHAPE",
       withDefault("Picture shape: 4:3, as on a VGA monitor, or square, the raw 320x400 or 720x400 grid", "4:3"),
       OptionGroup::Window, true},
      aspectNames(), [&window](std::size_t index) { window.aspect = kAspects[index].aspect; });
  list.path({kScreenshotsOption, "DIR",
             withDefault("Where F12 saves the frame on screen, as velkor-frame-000001.png and on",
                         "the current directory"),
             OptionGroup::Window, true},
            window.screenshots);
  list.flag({"--stats", "", "At exit, print the frame pacing, audio latency and CPU use of the window run on stderr",
             OptionGroup::Window, true},
            window.stats);
}

}  // namespace velkor
