#include "app/picture/picture_scaler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/picture/changed_rows.h"

namespace velkor {

namespace {

constexpr int kWeightBits = 8;
static_assert(kWeightOne == 1 << kWeightBits);
// Red and blue side by side, and green: each channel times a weight keeps
// clear of the others.
constexpr std::uint32_t kRedBlue = 0xFF00FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRedBlueHalf = 0x800080;
constexpr std::uint32_t kGreenHalf = 0x008000;

std::uint32_t blendTwo(std::uint32_t a, std::uint32_t b, std::uint32_t weightOfB) {
  const std::uint32_t weightOfA = kWeightOne - weightOfB;
  const std::uint32_t redBlue = ((a & kRedBlue) * weightOfA + (b & kRedBlue) * weightOfB + kRedBlueHalf) >> kWeightBits;
  const std::uint32_t green = ((a & kGreen) * weightOfA + (b & kGreen) * weightOfB + kGreenHalf) >> kWeightBits;
  return (redBlue & kRedBlue) | (green & kGreen);
}

// Cell i of `outputs` covers [i * sources, (i + 1) * sources) and source cell s
// covers [s * outputs, (s + 1) * outputs), both in units of 1 / (outputs x
// sources) of the axis; each tap weighs its share of the output cell.
void addSharpTaps(AxisMap& map, std::int64_t cell, std::int64_t outputs, std::int64_t sources) {
  const std::int64_t low = cell * sources;
  const std::int64_t high = low + sources;
  std::int64_t covered = 0;
  int given = 0;
  for (std::int64_t source = low / outputs; source * outputs < high; ++source) {
    covered += std::min(high, (source + 1) * outputs) - std::max(low, source * outputs);
    // Rounded from the running total, so that the weights add up exactly.
    const auto upTo = static_cast<int>((covered * kWeightOne + sources / 2) / sources);
    if (upTo > given) map.taps.push_back({static_cast<int>(source), upTo - given});
    given = upTo;
  }
}

// Two rows blended into `out`, channel by channel as blendTwo does: each
// channel's products and their sum stay within 16 bits, so the loop works on
// the bytes and the compiler makes vector code of it.
void blendRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weightOfLower, std::uint32_t* out,
               std::size_t width) {
  const auto* upperBytes = reinterpret_cast<const std::uint8_t*>(upper);
  const auto* lowerBytes = reinterpret_cast<const std::uint8_t*>(lower);
  auto* outBytes = reinterpret_cast<std::uint8_t*>(out);
  const auto ofLower = static_cast<std::uint16_t>(weightOfLower);
  const auto ofUpper = static_cast<std::uint16_t>(kWeightOne - weightOfLower);
  constexpr std::uint16_t kHalf = kWeightOne / 2;
  for (std::size_t i = 0; i < width * sizeof *out; ++i) {
    const auto sum = static_cast<std::uint16_t>(upperBytes[i] * ofUpper + lowerBytes[i] * ofLower + kHalf);
    outBytes[i] = static_cast<std::uint8_t>(sum >> kWeightBits);
  }
}

// Each of `width` source pixels as `kRepeat` output pixels side by side.
// Taken four at a time and held before they are written, so that the
// compiler need not read them again after each write: some three times
// fewer instructions.
template <int kRepeat>
void repeatColumns(const std::uint32_t* source, int width, std::uint32_t* out) {
  constexpr int kGroup = 4;
  int x = 0;
  for (; x + kGroup <= width; x += kGroup) {
    std::array<std::uint32_t, kGroup> pixels;
    std::copy_n(source + x, kGroup, pixels.begin());
    for (int i = 0; i < kGroup * kRepeat; ++i) out[x * kRepeat + i] = pixels[static_cast<std::size_t>(i / kRepeat)];
  }
  for (; x < width; ++x) {
    for (int i = 0; i < kRepeat; ++i) out[x * kRepeat + i] = source[x];
  }
}

// The number of whole output columns each source column makes, if `map` is just that.
int wholeRepeat(const AxisMap& map, int sources) {
  const int outputs = map.cells();
  if (sources <= 0 || outputs % sources != 0 || map.taps.size() != static_cast<std::size_t>(outputs)) return 0;
  const int repeat = outputs / sources;
  for (int cell = 0; cell < outputs; ++cell) {
    if (map.taps[static_cast<std::size_t>(cell)].source != cell / repeat) return 0;
  }
  return repeat;
}

void fillBlack(PixelTarget target, int x, int y, int width, int height) {
  for (int row = y; row < y + height; ++row) {
    std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch + x, width, std::uint32_t{0});
  }
}

}  // namespace

AxisMap mapAxis(Scaling scaling, int outputs, int sources) {
  AxisMap map;
  map.start.reserve(static_cast<std::size_t>(outputs) + 1);
  for (int cell = 0; cell < outputs; ++cell) {
    map.start.push_back(static_cast<int>(map.taps.size()));
    if (scaling == Scaling::Sharp) {
      addSharpTaps(map, cell, outputs, sources);
    } else {
      // The source cell under the centre of the output cell.
      const auto under = (std::int64_t{2} * cell + 1) * sources / (std::int64_t{2} * outputs);
      map.taps.push_back({static_cast<int>(under), kWeightOne});
    }
  }
  map.start.push_back(static_cast<int>(map.taps.size()));
  return map;
}

std::uint32_t blendPixels(std::span<const std::uint32_t> pixels, std::span<const int> weights) {
  std::uint32_t redBlue = kRedBlueHalf;
  std::uint32_t green = kGreenHalf;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto weight = static_cast<std::uint32_t>(weights[i]);
    redBlue += (pixels[i] & kRedBlue) * weight;
    green += (pixels[i] & kGreen) * weight;
  }
  return ((redBlue >> kWeightBits) & kRedBlue) | ((green >> kWeightBits) & kGreen);
}

void PictureScaler::mapFor(PictureSize sourceSize, PictureSize outputSize) {
  if (sourceSize == sourceSize_ && outputSize == outputSize_) return;
  sourceSize_ = sourceSize;
  outputSize_ = outputSize;
  columns_ = mapAxis(scaling_, outputSize.width, sourceSize.width);
  columnRepeat_ = wholeRepeat(columns_, sourceSize.width);
  rows_ = mapAxis(scaling_, outputSize.height, sourceSize.height);
  across_.assign(static_cast<std::size_t>(sourceSize.height) * static_cast<std::size_t>(outputSize.width), 0);
  acrossDone_.assign(static_cast<std::size_t>(sourceSize.height), 0);
  blended_.assign(static_cast<std::size_t>(sourceSize.width), 0);
}

void PictureScaler::scaleAcross(const std::uint32_t* sourceRow, std::uint32_t* out) const {
  const int width = sourceSize_.width;
  switch (columnRepeat_) {
    case 0:
      break;
    case 1:
      std::copy_n(sourceRow, width, out);
      return;
    case 2:
      repeatColumns<2>(sourceRow, width, out);
      return;
    case 3:
      repeatColumns<3>(sourceRow, width, out);
      return;
    case 4:
      repeatColumns<4>(sourceRow, width, out);
      return;
    case 5:
      repeatColumns<5>(sourceRow, width, out);
      return;
    default:
      for (int x = 0; x < width; ++x) std::fill_n(out + x * columnRepeat_, columnRepeat_, sourceRow[x]);
      return;
  }
  const int* start = columns_.start.data();
  const AxisMap::Tap* taps = columns_.taps.data();
  std::uint32_t pixels[kWeightOne];
  int weights[kWeightOne];
  for (int x = 0; x < outputSize_.width; ++x) {
    const int first = start[x];
    const int count = start[x + 1] - first;
    const AxisMap::Tap& tap = taps[first];
    if (count == 1) {
      out[x] = sourceRow[tap.source];
    } else if (count == 2) {
      out[x] = blendTwo(sourceRow[tap.source], sourceRow[taps[first + 1].source],
                        static_cast<std::uint32_t>(taps[first + 1].weight));
    } else {
      // Shrinking: every tap weighs at least 1, so there are at most kWeightOne.
      for (int i = 0; i < count; ++i) {
        pixels[i] = sourceRow[taps[first + i].source];
        weights[i] = taps[first + i].weight;
      }
      out[x] = blendPixels({pixels, static_cast<std::size_t>(count)}, {weights, static_cast<std::size_t>(count)});
    }
  }
}

std::vector<RowSpan> PictureScaler::scale(std::span<const std::uint32_t> source, PictureSize sourceSize,
                                          PixelTarget target, PictureRect to,
                                          std::span<const std::uint8_t> changedRows) {
  std::vector<RowSpan> written;
  if (to.width <= 0 || to.height <= 0 || sourceSize.width <= 0 || sourceSize.height <= 0) return written;
  mapFor(sourceSize, {to.width, to.height});
  const bool all = changedRows.empty();
  for (std::size_t row = 0; row < acrossDone_.size(); ++row) {
    if (all || changedRows[row]) acrossDone_[row] = 0;
  }
  const auto width = static_cast<std::size_t>(to.width);
  const auto sourceWidth = static_cast<std::size_t>(sourceSize.width);
  const auto sourceRow = [&](int row) { return source.data() + static_cast<std::size_t>(row) * sourceWidth; };
  const auto acrossRow = [&](int row) {
    std::uint32_t* across = across_.data() + static_cast<std::size_t>(row) * width;
    if (!acrossDone_[static_cast<std::size_t>(row)]) {
      // Mode 13h shows each pixel row on two scan lines, mostly alike.
      if (row > 0 && acrossDone_[static_cast<std::size_t>(row) - 1] &&
          !rowsDiffer(sourceRow(row - 1), sourceRow(row), sourceWidth)) {
        std::memcpy(across, across - width, width * sizeof *across);
      } else {
        scaleAcross(sourceRow(row), across);
      }
      acrossDone_[static_cast<std::size_t>(row)] = 1;
    }
    return static_cast<const std::uint32_t*>(across);
  };
  for (int y = 0; y < to.height; ++y) {
    const std::span<const AxisMap::Tap> taps = rows_.of(y);
    if (!all && std::none_of(taps.begin(), taps.end(), [&](const AxisMap::Tap& tap) {
          return changedRows[static_cast<std::size_t>(tap.source)] != 0;
        })) {
      continue;
    }
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(to.y + y) * target.pitch + to.x;
    if (taps.size() == 1) {
      std::memcpy(out, acrossRow(taps[0].source), width * sizeof *out);
    } else if (taps.size() == 2) {
      if (!rowsDiffer(sourceRow(taps[0].source), sourceRow(taps[1].source), sourceWidth)) {
        // A blend of two alike rows is either of them, exactly.
        std::memcpy(out, acrossRow(taps[0].source), width * sizeof *out);
      } else if (columnRepeat_ > 0) {
        // Where each output pixel repeats a source pixel, the blend of two
        // rows scaled across is the blend of the source rows scaled across.
        blendRows(sourceRow(taps[0].source), sourceRow(taps[1].source), static_cast<std::uint32_t>(taps[1].weight),
                  blended_.data(), sourceWidth);
        scaleAcross(blended_.data(), out);
      } else {
        const std::uint32_t* upper = acrossRow(taps[0].source);
        const std::uint32_t* lower = acrossRow(taps[1].source);
        blendRows(upper, lower, static_cast<std::uint32_t>(taps[1].weight), out, width);
      }
    } else {
      std::uint32_t pixels[kWeightOne];
      int weights[kWeightOne];
      const std::uint32_t* rows[kWeightOne];
      for (std::size_t i = 0; i < taps.size(); ++i) {
        rows[i] = acrossRow(taps[i].source);
        weights[i] = taps[i].weight;
      }
      for (std::size_t x = 0; x < width; ++x) {
        for (std::size_t i = 0; i < taps.size(); ++i) pixels[i] = rows[i][x];
        out[x] = blendPixels({pixels, taps.size()}, {weights, taps.size()});
      }
    }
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
