#include "app/window/nearest_scaler.h"

#include <algorithm>
#include <cstring>

namespace velkor {

namespace {

// The source index under the centre of output cell `at` of `outputs`.
int sourceUnder(int at, int outputs, int sources) {
  return static_cast<int>((std::int64_t{2} * at + 1) * sources / (std::int64_t{2} * outputs));
}

void fillBlack(PixelTarget target, int x, int y, int width, int height) {
  for (int row = y; row < y + height; ++row) {
    std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch + x, width, std::uint32_t{0});
  }
}

}  // namespace

std::vector<RowSpan> scaleNearest(std::span<const std::uint32_t> source, PictureSize sourceSize, PixelTarget target,
                                  PictureRect to, std::span<const std::uint8_t> changedRows) {
  // How many output columns each source column covers.
  std::vector<int> runs(static_cast<std::size_t>(sourceSize.width));
  for (int x = 0; x < to.width; ++x) ++runs[static_cast<std::size_t>(sourceUnder(x, to.width, sourceSize.width))];
  std::vector<RowSpan> written;
  int previousRow = -1;
  const std::uint32_t* previous = nullptr;
  for (int y = 0; y < to.height; ++y) {
    const int row = sourceUnder(y, to.height, sourceSize.height);
    if (!changedRows.empty() && !changedRows[static_cast<std::size_t>(row)]) continue;
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(to.y + y) * target.pitch + to.x;
    if (row == previousRow) {
      std::memcpy(out, previous, sizeof(std::uint32_t) * static_cast<std::size_t>(to.width));
    } else {
      const std::uint32_t* in = source.data() + static_cast<std::ptrdiff_t>(row) * sourceSize.width;
      std::uint32_t* at = out;
      for (int x = 0; x < sourceSize.width; ++x) {
        const std::uint32_t pixel = in[x];
        for (int run = runs[static_cast<std::size_t>(x)]; run > 0; --run) *at++ = pixel;
      }
    }
    previousRow = row;
    previous = out;
    if (!written.empty() && written.back().first + written.back().count == to.y + y) {
      ++written.back().count;
    } else {
      written.push_back({to.y + y, 1});
    }
  }
  return written;
}

void paintBorders(PixelTarget target, PictureRect to) {
  const int width = target.size.width;
  fillBlack(target, 0, 0, width, to.y);
  fillBlack(target, 0, to.y + to.height, width, target.size.height - to.y - to.height);
  fillBlack(target, 0, to.y, to.x, to.height);
  fillBlack(target, to.x + to.width, to.y, width - to.x - to.width, to.height);
}

}  // namespace velkor
