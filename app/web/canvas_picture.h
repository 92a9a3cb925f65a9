// A frame's picture as a canvas takes it, and which of its rows changed: the
// page's share of every frame's work. Free of the browser, so the benchmarks
// run the same work natively.
#pragma once

#include <cstdint>
#include <vector>

#include "app/front_end/changed_rows.h"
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
  // R, G, B, A bytes (opaque), row-major, as ImageData holds them.
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }

 private:
  ChangedRows changedRows_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace velkor
