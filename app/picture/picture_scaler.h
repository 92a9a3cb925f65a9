// Scaling of 32-bit 0x00RRGGBB pixels into a rectangle of a larger or smaller
// picture, the same for every front end and output.
//
// Sharp scaling (the default) gives every source row and column the same
// share of the picture: each output pixel is the mean of the source pixels it
// covers, weighted by how much of it each covers. That is nearest neighbour
// up to a whole multiple followed by an area-weighted step down: at a whole
// multiple every source pixel becomes exactly k x l output pixels, otherwise
// each boundary between two source pixels has at most one blended row or
// column, and every unblended pixel keeps its exact colour. Nearest scaling
// (the old look) gives each output pixel the source pixel under its centre,
// so lines get 1 or 2 rows at 1.8x.
//
// The scaler keeps each source row scaled across once, so that only the rows
// of source rows that changed need be scaled again, which in the frame loop
// is about half the picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/picture/picture_fit.h"

namespace velkor {

enum class Scaling { Sharp, Nearest };

// The weights of a blend add up to this.
inline constexpr int kWeightOne = 256;

// How the cells of one axis (rows or columns) of the output take the cells of
// the source: output cell i is the sum over its taps of weight x source cell,
// the weights adding up to kWeightOne; a cell of one tap shows its source
// cell unblended.
struct AxisMap {
  struct Tap {
    int source = 0;
    int weight = 0;
    friend bool operator==(const Tap&, const Tap&) = default;
  };
  std::vector<int> start;  // the taps of cell i are taps[start[i]] up to taps[start[i + 1]]
  std::vector<Tap> taps;

  int cells() const { return start.empty() ? 0 : static_cast<int>(start.size()) - 1; }
  std::span<const Tap> of(int cell) const {
    return std::span(taps).subspan(
        static_cast<std::size_t>(start[static_cast<std::size_t>(cell)]),
        static_cast<std::size_t>(start[static_cast<std::size_t>(cell) + 1] - start[static_cast<std::size_t>(cell)]));
  }
};

// The map of `outputs` cells from `sources` cells (both at least 1).
AxisMap mapAxis(Scaling scaling, int outputs, int sources);

// The mean of `pixels` under `weights` (adding up to kWeightOne), channel by channel, rounded.
std::uint32_t blendPixels(std::span<const std::uint32_t> pixels, std::span<const int> weights);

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

class PictureScaler {
 public:
  explicit PictureScaler(Scaling scaling = Scaling::Sharp) : scaling_(scaling) {}

  Scaling scaling() const { return scaling_; }

  // Scales `source` into `to`, which must lie inside `target`. With
  // `changedRows` (a flag per source row, against the source of the last
  // call) only the output rows that show a flagged source row are written.
  // Returns the output rows written, in spans.
  std::vector<RowSpan> scale(std::span<const std::uint32_t> source, PictureSize sourceSize, PixelTarget target,
                             PictureRect to, std::span<const std::uint8_t> changedRows = {});

 private:
  void mapFor(PictureSize sourceSize, PictureSize outputSize);
  void scaleAcross(const std::uint32_t* sourceRow, std::uint32_t* out) const;

  Scaling scaling_;
  PictureSize sourceSize_;
  PictureSize outputSize_;
  AxisMap columns_;
  // Each source column as this many whole output columns, or 0 where the
  // columns are not so simply made.
  int columnRepeat_ = 0;
  AxisMap rows_;
  std::vector<std::uint32_t> across_;  // every source row scaled across to the output's width
  std::vector<std::uint8_t> acrossDone_;
  std::vector<std::uint32_t> blended_;  // two source rows blended, where columns are whole repeats
};

// Paints the target black outside `to`.
void paintBorders(PixelTarget target, PictureRect to);

}  // namespace velkor
