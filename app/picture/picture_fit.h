// Where a picture goes in an output of any size: the largest rectangle of the
// picture's shape that fits, centred, the rest left black (letterboxing).
#pragma once

#include <cstdint>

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

// The picture's place in `output`, in the shape of `unit` (its size at scale
// 1). With `integerScale` it is a whole multiple of `unit` where one fits; an
// output smaller than the unit gets the plain fit.
PictureRect fitPicture(PictureSize output, PictureSize unit, bool integerScale);

// The picture's place in `output`, in the shape of `unit`, as tall as a
// whole number of rows for each of its `lines` allows: every line the same
// rows, the width whatever the shape gives, even, and the picture centred
// from an even column and row, so that 4:2:0 colour pairs no picture pixel
// with the border. Where not even one row a line fits, the plain fit.
PictureRect fitWholeRows(PictureSize output, PictureSize unit, int lines);

}  // namespace velkor
