// Where the picture goes in the window: the largest rectangle of the chosen
// shape that fits, centred, the rest left black (letterboxing).
#pragma once

#include <cstdint>

#include "app/cli/window_options.h"

namespace velkor {

struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The picture's size at scale 1: a 4:3 screen of 320 x 240 whatever the
// mode, or the source grid itself with square pixels.
PictureSize unitSize(PictureSize source, PictureAspect aspect);

// With `integerScale` the picture is a whole multiple of its unit size where
// one fits; a window smaller than the unit gets the plain fit.
PictureRect fitPicture(PictureSize output, PictureSize source, PictureAspect aspect, bool integerScale);

}  // namespace velkor
