#include "app/web/canvas_picture.h"

#include <cstddef>

namespace velkor {

CanvasRows CanvasPicture::take(const Frame& frame) {
  changedRows_.compare(frame);
  const CanvasRows changed{changedRows_.first(), changedRows_.end()};
  convert(frame, changed);
  return changed;
}

CanvasRows CanvasPicture::takeChanged(const Frame& picture, CanvasRows changed) {
  // The comparison's copy is not kept meanwhile: the next take compares with nothing.
  changedRows_.forget();
  if (picture.width != width_ || picture.height != height_) changed = {0, static_cast<int>(picture.height)};
  convert(picture, changed);
  return changed;
}

void CanvasPicture::convert(const Frame& picture, CanvasRows rows) {
  width_ = picture.width;
  height_ = picture.height;
  pixels_.resize(picture.pixels.size());
  const std::size_t from = static_cast<std::size_t>(rows.top) * picture.width;
  const std::size_t to = static_cast<std::size_t>(rows.bottom) * picture.width;
  // 0x00RRGGBB becomes the little-endian word 0xFFBBGGRR: the bytes R, G, B,
  // A, as the PNG frames have the colours, and opaque. A loop the compiler
  // vectorises (four pixels at a time with WebAssembly's SIMD).
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t pixel = picture.pixels[i];
    pixels_[i] = 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
  }
}

}  // namespace velkor
