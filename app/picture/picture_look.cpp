#include "app/picture/picture_look.h"

#include <string>
#include <vector>

namespace velkor {

void addPictureLookOptions(OptionList& list, PictureLook& look) {
  std::vector<std::string> names;
  for (const ScalingName& scaling : kScalings) names.emplace_back(scaling.name);
  list.choice({kScalingOption, "HOW",
               withDefault("How the picture is scaled, in the window and in a film: sharp, every scan line and column"
                           " the same share of it with at most one blended row or column at each edge; or nearest,"
                           " each pixel the one under its centre (lines 1 or 2 rows thick at most sizes)",
                           "sharp"),
               OptionGroup::Window},
              names, [&look](std::size_t index) { look.scaling = kScalings[index].scaling; });
  list.flag({kIntegerScaleOption, "",
             "Size the picture in whole multiples of 320x240 (of the raw grid with --aspect square) only, in the"
             " window and in a film",
             OptionGroup::Window},
            look.integerScale);
  list.flag({kCrtOption, "",
             "Show the picture as a VGA monitor of the time did: faint scan lines, the aperture grille, a slight"
             " softness and glow, the monitor's gamma; in the window (OpenGL 3.3; C toggles it) and in a film",
             OptionGroup::Window},
            look.crt);
  list.flag({kInspectOption, "",
             "Show the inspector beside the picture: the palette's writes on each scan line at the dot they landed"
             " on, the palette, the status polls, the song and the chip's nine channels of the frame on screen; in"
             " the window (I toggles it), in a film (wider by it) and in PNG frames (beside the picture scaled to"
             " twice the scan lines, in square pixels)",
             OptionGroup::Window},
            look.inspect);
}

}  // namespace velkor
