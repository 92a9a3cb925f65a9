// A frame's picture as a canvas takes it, and which of its rows changed: the
// page's share of every frame's work. Free of the browser, so the benchmarks
// run the same work natively.
#pragma once

#include <cstdint>
#include <vector>

#include "app/picture/changed_rows.h"
#include "platform/vga/frame.h"

namespace velkor {

// Rows [top, bottom) of a picture; none when top == bottom.
struct CanvasRows {
  int top = 0;
  int bottom = 0;
};

class CanvasPicture {
 public:
  // Takes `frame`'s picture; returns the rows that differ from the one
  // before (all of them when the size changed). Only those are converted.
  CanvasRows take(const Frame& frame);
  // Takes a picture whose rows outside `changed` are those of the picture
  // before, as the scaler says which rows it wrote; converts only `changed`
  // (all rows when the size changed) and returns what it converted.
  CanvasRows takeChanged(const Frame& picture, CanvasRows changed);
  // R, G, B, A bytes (opaque), row-major, as ImageData holds them.
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }

 private:
  void convert(const Frame& picture, CanvasRows rows);

  ChangedRows changedRows_;
  std::vector<std::uint32_t> pixels_;
  std::uint32_t width_ = 0;  // of the picture converted last
  std::uint32_t height_ = 0;
};

}  // namespace velkor
