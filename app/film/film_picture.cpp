#include "app/film/film_picture.h"

#include <bit>
#include <cstring>

namespace velkor {

namespace {

// BT.709 weights of red and blue in luma, and the studio ranges, in 16-bit
// fixed point.
constexpr double kRedWeight = 0.2126;
constexpr double kBlueWeight = 0.0722;
constexpr double kGreenWeight = 1.0 - kRedWeight - kBlueWeight;
constexpr int kFractionBits = 16;
constexpr std::int32_t fixedPoint(double value) {
  return static_cast<std::int32_t>(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}
constexpr double kLumaSpan = 219.0 / 255.0;
constexpr double kBlueSpan = 224.0 / 255.0 / (2.0 * (1.0 - kBlueWeight));
constexpr double kRedSpan = 224.0 / 255.0 / (2.0 * (1.0 - kRedWeight));
constexpr std::int32_t kLumaR = fixedPoint(kLumaSpan * kRedWeight);
constexpr std::int32_t kLumaG = fixedPoint(kLumaSpan * kGreenWeight);
constexpr std::int32_t kLumaB = fixedPoint(kLumaSpan * kBlueWeight);
constexpr std::int32_t kBlueR = fixedPoint(-kBlueSpan * kRedWeight);
constexpr std::int32_t kBlueG = fixedPoint(-kBlueSpan * kGreenWeight);
constexpr std::int32_t kBlueB = fixedPoint(kBlueSpan * (1.0 - kBlueWeight));
constexpr std::int32_t kRedR = fixedPoint(kRedSpan * (1.0 - kRedWeight));
constexpr std::int32_t kRedG = fixedPoint(-kRedSpan * kGreenWeight);
constexpr std::int32_t kRedB = fixedPoint(-kRedSpan * kBlueWeight);

// A colour's channels spread over 10-bit fields, so that the colours of
// four pixels add up in one word.
constexpr int kFieldBits = 10;
constexpr std::uint32_t kFieldMask = (1u << kFieldBits) - 1;
constexpr std::uint32_t spread(std::uint32_t rgb) {
  return ((rgb & 0xFF0000) << 4) | ((rgb & 0x00FF00) << 2) | (rgb & 0x0000FF);
}

constexpr std::uint8_t lumaOf(std::uint32_t rgb) {
  const auto r = static_cast<std::int32_t>((rgb >> 16) & 0xFF);
  const auto g = static_cast<std::int32_t>((rgb >> 8) & 0xFF);
  const auto b = static_cast<std::int32_t>(rgb & 0xFF);
  return static_cast<std::uint8_t>(
      (kLumaR * r + kLumaG * g + kLumaB * b + (16 << kFractionBits) + (1 << (kFractionBits - 1))) >> kFractionBits);
}

// Cb and Cr of the mean of `count` colours whose spread sum is `sum`.
constexpr std::pair<std::uint8_t, std::uint8_t> chromaOf(std::uint32_t sum, int countBits) {
  const auto r = static_cast<std::int32_t>((sum >> (2 * kFieldBits)) & kFieldMask);
  const auto g = static_cast<std::int32_t>((sum >> kFieldBits) & kFieldMask);
  const auto b = static_cast<std::int32_t>(sum & kFieldMask);
  const int shift = kFractionBits + countBits;
  const std::int32_t offset = (128 << shift) + (1 << (shift - 1));
  return {static_cast<std::uint8_t>((kBlueR * r + kBlueG * g + kBlueB * b + offset) >> shift),
          static_cast<std::uint8_t>((kRedR * r + kRedG * g + kRedB * b + offset) >> shift)};
}

static_assert(lumaOf(0x000000) == 16 && lumaOf(0xFFFFFF) == 235);
static_assert(chromaOf(spread(0xFFFFFF), 0) == std::pair<std::uint8_t, std::uint8_t>{128, 128});
static_assert(chromaOf(4 * spread(0x0000FF), 2).first == 240 && chromaOf(4 * spread(0xFF0000), 2).second == 240);

// Film pixel i of n shows the source pixel under its centre:
// floor((2i + 1) * source / 2n).
std::vector<std::uint32_t> nearestMap(std::uint32_t filmSize, std::uint32_t sourceSize) {
  std::vector<std::uint32_t> map(filmSize);
  for (std::uint32_t i = 0; i < filmSize; ++i) {
    map[i] = static_cast<std::uint32_t>((std::uint64_t{2} * i + 1) * sourceSize / (std::uint64_t{2} * filmSize));
  }
  return map;
}

}  // namespace

FilmSize filmSizeForScale(unsigned scale) { return {kMonitorWidth * scale, kMonitorHeight * scale}; }

StudioColour studioColour(std::uint32_t rgb) {
  const auto [blue, red] = chromaOf(spread(rgb), 0);
  return {lumaOf(rgb), blue, red};
}

FilmPicture::FilmPicture(FilmSize size) : size_(size), planes_(std::size_t{size.width} * size.height * 3 / 2) {}

void FilmPicture::mapFrom(std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  columns_ = nearestMap(size_.width, sourceWidth);
  rows_ = nearestMap(size_.height, sourceHeight);
  rowLuma_.assign(sourceWidth, 0);
  columnSums_.assign(sourceWidth, 0);
  previous_.clear();
  changed_.assign(sourceHeight, true);
}

std::span<const std::uint8_t> FilmPicture::convert(const Frame& frame) {
  if (frame.width != sourceWidth_ || frame.height != sourceHeight_) mapFrom(frame.width, frame.height);
  // Plain pointers: stores through a byte pointer could alias the vectors'
  // own members, which would keep the compiler reloading them.
  const std::uint32_t width = size_.width;
  const std::uint32_t height = size_.height;
  const std::uint32_t sourceWidth = frame.width;
  const std::uint32_t* const pixels = frame.pixels.data();
  const std::uint32_t* const columns = columns_.data();
  const std::uint32_t* const rows = rows_.data();
  std::uint8_t* const rowLuma = rowLuma_.data();
  std::uint32_t* const columnSums = columnSums_.data();
  const std::size_t rowBytes = std::size_t{sourceWidth} * sizeof *pixels;

  // Most of the picture stays as it was from one frame to the next: only
  // the source rows that changed are converted again.
  if (previous_.empty()) {
    previous_.assign(frame.pixels.begin(), frame.pixels.end());
  } else {
    for (std::uint32_t row = 0; row < frame.height; ++row) {
      const std::size_t at = std::size_t{row} * sourceWidth;
      changed_[row] = std::memcmp(&previous_[at], pixels + at, rowBytes) != 0;
      if (changed_[row]) std::memcpy(&previous_[at], pixels + at, rowBytes);
    }
  }

  // Luma: each changed source row once, spread over the film's columns;
  // film rows that show the same source row are copies.
  std::uint8_t* luma = planes_.data();
  for (std::uint32_t y = 0; y < height; ++y, luma += width) {
    if (!changed_[rows[y]]) continue;
    if (y > 0 && rows[y] == rows[y - 1]) {
      std::memcpy(luma, luma - width, width);
      continue;
    }
    const std::uint32_t* source = pixels + std::size_t{rows[y]} * sourceWidth;
    for (std::uint32_t x = 0; x < sourceWidth; ++x) rowLuma[x] = lumaOf(source[x]);
    for (std::uint32_t x = 0; x < width; ++x) luma[x] = rowLuma[columns[x]];
  }

  // Chroma: one pair for every 2 x 2 film pixels, from their mean colour.
  // Runs of one colour are common, so a sum like the last one reuses its pair.
  const std::uint32_t chromaWidth = width / 2;
  std::uint8_t* blue = planes_.data() + std::size_t{width} * height;
  std::uint8_t* red = blue + std::size_t{chromaWidth} * (height / 2);
  for (std::uint32_t y = 0; y < height; y += 2, blue += chromaWidth, red += chromaWidth) {
    if (!changed_[rows[y]] && !changed_[rows[y + 1]]) continue;
    const std::uint32_t* upper = pixels + std::size_t{rows[y]} * sourceWidth;
    const std::uint32_t* lower = pixels + std::size_t{rows[y + 1]} * sourceWidth;
    for (std::uint32_t x = 0; x < sourceWidth; ++x) columnSums[x] = spread(upper[x]) + spread(lower[x]);
    std::uint32_t lastSum = ~0u;
    std::pair<std::uint8_t, std::uint8_t> last{};
    for (std::uint32_t x = 0; x < chromaWidth; ++x) {
      const std::uint32_t sum = columnSums[columns[2 * x]] + columnSums[columns[2 * x + 1]];
      if (sum != lastSum) {
        lastSum = sum;
        last = chromaOf(sum, 2);
      }
      blue[x] = last.first;
      red[x] = last.second;
    }
  }
  return planes_;
}

std::span<const std::uint8_t> FilmPicture::convertToRgb(const Frame& frame) {
  static_assert(std::endian::native == std::endian::little, "0x00RRGGBB is blue, green, red, 0 in memory");
  if (frame.width != sourceWidth_ || frame.height != sourceHeight_) mapFrom(frame.width, frame.height);
  rgb_.resize(std::size_t{size_.width} * size_.height);
  std::uint32_t* out = rgb_.data();
  for (std::uint32_t y = 0; y < size_.height; ++y, out += size_.width) {
    if (y > 0 && rows_[y] == rows_[y - 1]) {
      std::memcpy(out, out - size_.width, std::size_t{size_.width} * sizeof *out);
      continue;
    }
    const std::uint32_t* source = frame.pixels.data() + std::size_t{rows_[y]} * frame.width;
    for (std::uint32_t x = 0; x < size_.width; ++x) out[x] = source[columns_[x]];
  }
  return {reinterpret_cast<const std::uint8_t*>(rgb_.data()), rgb_.size() * sizeof(std::uint32_t)};
}

}  // namespace velkor
