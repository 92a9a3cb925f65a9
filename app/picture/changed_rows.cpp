#include "app/picture/changed_rows.h"

#include <algorithm>
#include <cstring>

namespace velkor {

// The C library's memcmp is the fastest way, but WebAssembly's goes byte by
// byte: there a loop that the compiler vectorises is several times faster.
bool rowsDiffer(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
#ifdef __EMSCRIPTEN__
  std::uint32_t differs = 0;
  for (std::size_t x = 0; x < width; ++x) differs |= a[x] ^ b[x];
  return differs != 0;
#else
  return std::memcmp(a, b, width * sizeof(std::uint32_t)) != 0;
#endif
}

std::span<const std::uint8_t> ChangedRows::compare(const Frame& frame) {
  const std::size_t height = frame.height;
  const std::size_t width = frame.width;
  all_ = previous_.size() != frame.pixels.size() || width_ != frame.width;
  // The frame's own account holds for the frame its pixels were drawn over.
  const bool told =
      !all_ && frame.rowsChanged.size() == height && frame.changedSince == number_ && frame.pixels.data() == pixels_;
  number_ = frame.number;
  pixels_ = frame.pixels.data();
  changed_.assign(height, 1);
  if (all_) {
    previous_.assign(frame.pixels.begin(), frame.pixels.end());
    outdated_.assign(height, 0);
    width_ = frame.width;
    first_ = 0;
    end_ = static_cast<int>(height);
    return changed_;
  }
  first_ = static_cast<int>(height);
  end_ = 0;
  const std::size_t rowBytes = width * sizeof(std::uint32_t);
  for (std::size_t row = 0; row < height; ++row) {
    std::uint32_t* kept = previous_.data() + row * width;
    const std::uint32_t* now = frame.pixels.data() + row * width;
    if (told) {
      // Not copied: only a frame without an account needs the copy, and then
      // the row counts as changed.
      changed_[row] = frame.rowsChanged[row];
      outdated_[row] |= changed_[row];
    } else {
      changed_[row] = outdated_[row] != 0 || rowsDiffer(kept, now, width);
      if (changed_[row]) std::memcpy(kept, now, rowBytes);
      outdated_[row] = 0;
    }
    if (!changed_[row]) continue;
    first_ = std::min(first_, static_cast<int>(row));
    end_ = static_cast<int>(row) + 1;
  }
  if (first_ > end_) first_ = end_ = 0;
  return changed_;
}

}  // namespace velkor
