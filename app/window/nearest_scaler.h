// Nearest-neighbour scaling of 32-bit pixels into a rectangle of a larger
// picture, for drawing without a GPU: each output pixel takes the source
// pixel under its centre, and output rows that fall on the same source row
// are copied whole rather than sampled again. Only the rows of source rows
// that changed need be scaled again, which in the frame loop is about half
// the picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/window/picture_fit.h"

namespace velkor {

struct PixelTarget {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  PictureSize size;
};

struct RowSpan {
  int first = 0;
  int count = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// Scales `source` into `to`, which must lie inside `target`. With
// `changedRows` (a flag per source row) only the output rows of flagged
// source rows are written. Returns the output rows written, in spans.
std::vector<RowSpan> scaleNearest(std::span<const std::uint32_t> source, PictureSize sourceSize, PixelTarget target,
                                  PictureRect to, std::span<const std::uint8_t> changedRows = {});

// Paints the target black outside `to`.
void paintBorders(PixelTarget target, PictureRect to);

}  // namespace velkor
