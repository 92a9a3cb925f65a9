// How the picture is drawn wherever it is shown at a size of its own, in
// the window and in a film alike: the scaling, whether it keeps to whole
// multiples, the CRT look. One set of settings shapes both.
#pragma once

#include <array>
#include <string_view>

#include "app/options/option_list.h"
#include "app/picture/picture_scaler.h"

namespace velkor {

struct PictureLook {
  Scaling scaling = Scaling::Sharp;
  bool integerScale = false;  // the picture a whole multiple of its size at scale 1, the rest black
  bool crt = false;           // the CRT look instead of the scaling
  bool inspect = false;       // the inspector beside the picture (inspector_view.h)
};

// The scalings, by the names options and the page give them.
struct ScalingName {
  std::string_view name;
  Scaling scaling;
};
inline constexpr std::array<ScalingName, 2> kScalings{{{"sharp", Scaling::Sharp}, {"nearest", Scaling::Nearest}}};

inline constexpr std::string_view kScalingOption = "--scaling";
inline constexpr std::string_view kIntegerScaleOption = "--integer-scale";
inline constexpr std::string_view kCrtOption = "--crt";
inline constexpr std::string_view kInspectOption = "--inspect";
inline constexpr std::array<std::string_view, 3> kPictureLookOptions{kScalingOption, kIntegerScaleOption, kCrtOption};

void addPictureLookOptions(OptionList& list, PictureLook& look);

}  // namespace velkor
