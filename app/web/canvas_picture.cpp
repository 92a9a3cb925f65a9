#include "app/web/canvas_picture.h"

#include <cstddef>

namespace velkor {

CanvasRows CanvasPicture::take(const Frame& frame) {
  changedRows_.compare(frame);
  const CanvasRows changed{changedRows_.first(), changedRows_.end()};
  pixels_.resize(frame.pixels.size());
  const std::size_t from = static_cast<std::size_t>(changed.top) * frame.width;
  const std::size_t to = static_cast<std::size_t>(changed.bottom) * frame.width;
  // 0x00RRGGBB becomes the little-endian word 0xFFBBGGRR: the bytes R, G, B,
  // A, as the PNG frames have the colours, and opaque. A loop the compiler
  // vectorises (four pixels at a time with WebAssembly's SIMD).
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t pixel = frame.pixels[i];
    pixels_[i] = 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
  }
  return changed;
}

}  // namespace velkor
