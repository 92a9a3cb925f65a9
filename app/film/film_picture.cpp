#include "app/film/film_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/picture/inspector_view.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

// BT.709 weights of red and blue in luma, and the studio ranges, in 16-bit
// fixed point.
constexpr double kRedWeight = 0.2126;
constexpr double kBlueWeight = 0.0722;
// The three weights add up to one, so a grey's luma follows its channel value exactly.
constexpr double kGreenWeight = 1.0 - kRedWeight - kBlueWeight;
constexpr int kFractionBits = 16;
// The cast cuts towards zero, so half is added away from zero first to round either sign to the
// nearest. kLumaR is about 11965.95 before rounding and becomes 11966, not 11965.
constexpr std::int32_t fixedPoint(double value) {
  return static_cast<std::int32_t>(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}
constexpr double kLumaSpan = 219.0 / 255.0;
// Blue less luma reaches 1 - kBlueWeight either way. Dividing by twice that gives -0.5 to 0.5, and
// 224 steps make it 112 on each side of 128, which is 16 to 240. Red works the same way.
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
// Four channels add up to at most 4 * 255 = 1020, which fits below 1023, so no field carries into
// the next.
constexpr std::uint32_t kFieldMask = (1u << kFieldBits) - 1;
constexpr std::uint32_t spread(std::uint32_t rgb) {
  // Red moves from bit 16 to bit 20 and green from bit 8 to bit 10; blue stays at bit 0.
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
  // The division by the number of colours is folded into the final shift, so the mean is rounded
  // only once. Four colours need countBits 2 and a shift of 18.
  const int shift = kFractionBits + countBits;
  // Holds the centre, 128, and half a unit for rounding. Even at a shift of 18 the whole sum stays
  // far below the limit of 32 bits.
  const std::int32_t offset = (128 << shift) + (1 << (shift - 1));
  return {static_cast<std::uint8_t>((kBlueR * r + kBlueG * g + kBlueB * b + offset) >> shift),
          static_cast<std::uint8_t>((kRedR * r + kRedG * g + kRedB * b + offset) >> shift)};
}

// A row's luma, and the chroma of a pair of rows, pixel by pixel with no
// branches, so that the compiler makes vector code of them; a build for
// AVX2 beside the baseline one, chosen once at start, does eight at a time.
[[gnu::target_clones("avx2", "default")]] void lumaRow(const std::uint32_t* __restrict in,
                                                       std::uint8_t* __restrict luma, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x) luma[x] = lumaOf(in[x]);
}

[[gnu::target_clones("avx2", "default")]] void chromaRow(const std::uint32_t* __restrict upper,
                                                         const std::uint32_t* __restrict lower,
                                                         std::uint8_t* __restrict blue, std::uint8_t* __restrict red,
                                                         std::uint32_t chromaWidth) {
  // One pair of chroma values for every 2 x 2 film pixels, from their mean colour.
  for (std::uint32_t x = 0; x < chromaWidth; ++x) {
    const std::uint32_t sum =
        spread(upper[2 * x]) + spread(upper[2 * x + 1]) + spread(lower[2 * x]) + spread(lower[2 * x + 1]);
    const auto [cb, cr] = chromaOf(sum, 2);
    blue[x] = cb;
    red[x] = cr;
  }
}

// The pixel of `line` that each of `count` columns shows.
[[gnu::target_clones("avx2", "default")]] void pickPixels(const std::uint32_t* __restrict line,
                                                          const int* __restrict pixelOfColumn,
                                                          std::uint32_t* __restrict out, std::uint32_t count) {
  for (std::uint32_t x = 0; x < count; ++x) out[x] = line[pixelOfColumn[x]];
}

// The spread sums of each two pixels side by side in a row, and the chroma
// of the 2 x 2 pixels whose upper and lower halves those sums are.
[[gnu::target_clones("avx2", "default")]] void sumsAcross(const std::uint32_t* __restrict in,
                                                          std::uint32_t* __restrict sums, std::uint32_t chromaWidth) {
  // Both pixels of a pair spread at once, as one 64-bit word.
  constexpr std::uint64_t kRed = 0x00FF0000'00FF0000;
  constexpr std::uint64_t kGreen = 0x0000FF00'0000FF00;
  constexpr std::uint64_t kBlue = 0x000000FF'000000FF;
  for (std::uint32_t x = 0; x < chromaWidth; ++x) {
    std::uint64_t pair;
    std::memcpy(&pair, in + 2 * x, sizeof pair);
    const std::uint64_t spreadPair = ((pair & kRed) << 4) | ((pair & kGreen) << 2) | (pair & kBlue);
    sums[x] = static_cast<std::uint32_t>(spreadPair) + static_cast<std::uint32_t>(spreadPair >> 32);
  }
}

[[gnu::target_clones("avx2", "default")]] void chromaOfSums(const std::uint32_t* __restrict upper,
                                                            const std::uint32_t* __restrict lower,
                                                            std::uint8_t* __restrict blue, std::uint8_t* __restrict red,
                                                            std::uint32_t chromaWidth) {
  for (std::uint32_t x = 0; x < chromaWidth; ++x) {
    const auto [cb, cr] = chromaOf(upper[x] + lower[x], 2);
    blue[x] = cb;
    red[x] = cr;
  }
}

// These check at compile time that the rounded factors still reach the exact ends of the ranges
// and keep white free of colour.
static_assert(lumaOf(0x000000) == 16 && lumaOf(0xFFFFFF) == 235);
static_assert(chromaOf(spread(0xFFFFFF), 0) == std::pair<std::uint8_t, std::uint8_t>{128, 128});
static_assert(chromaOf(4 * spread(0x0000FF), 2).first == 240 && chromaOf(4 * spread(0xFF0000), 2).second == 240);

}  // namespace

StudioColour studioColour(std::uint32_t rgb) {
  const auto [blue, red] = chromaOf(spread(rgb), 0);
  return {lumaOf(rgb), blue, red};
}

PictureSize filmSize(PictureSize picture, const PictureLook& look) {
  if (!look.inspect) return picture;
  return {picture.width + inspectorWidth(picture.height), picture.height};
}

FilmPicture::FilmPicture(FilmShape shape)
    : shape_(shape),
      inspectorWidth_(shape.look.inspect ? inspectorWidth(shape.size.height) : 0),
      fit_(shape.wholeRows ? fitWholeRows({shape.size.width - inspectorWidth_, shape.size.height},
                                          {kMonitorWidth, kMonitorHeight}, VideoTiming::kPictureLines)
                           : fitPicture({shape.size.width - inspectorWidth_, shape.size.height},
                                        {kMonitorWidth, kMonitorHeight}, shape.look.integerScale)),
      rgb_(static_cast<std::size_t>(shape.size.width) * static_cast<std::size_t>(shape.size.height)),
      rowChangedIn_(static_cast<std::size_t>(shape.size.height), 0),
      scaler_(shape.look.scaling) {
  // The look as fast as the host's cores make it: a film is made flat out.
  if (shape.look.crt) crt_ = std::make_unique<CrtLook>(fit_.width, fit_.height, 0);
}

std::vector<RowSpan> FilmPicture::showCrt(const Frame& frame) {
  const std::span<const std::uint32_t> picture = crt_->render(frame);
  const bool whole = !painted_;
  const int first = whole ? 0 : crt_->firstRowMade();
  const int end = whole ? fit_.height : crt_->endRowMade();
  if (whole) {
    paintBorders({rgb_.data(), shape_.size.width, shape_.size}, fit_);
    painted_ = true;
  }
  for (int row = first; row < end; ++row) {
    std::copy_n(&picture[static_cast<std::size_t>(row) * static_cast<std::size_t>(fit_.width)], fit_.width,
                &rgb_[static_cast<std::size_t>((fit_.y + row) * shape_.size.width + fit_.x)]);
  }
  if (whole) return {{0, shape_.size.height}};
  if (first == end) return {};
  return {{fit_.y + first, end - first}};
}

std::vector<RowSpan> FilmPicture::scale(const Frame& frame, const Inspection* inspection) {
  std::vector<RowSpan> changed = scalePicture(frame);
  if (inspectorWidth_ == 0 || inspection == nullptr) return changed;
  const int left = shape_.size.width - inspectorWidth_;
  paintInspector(*inspection, {rgb_.data() + left, shape_.size.width, {inspectorWidth_, shape_.size.height}});
  return {{0, shape_.size.height}};
}

std::vector<RowSpan> FilmPicture::scalePicture(const Frame& frame) {
  if (crt_ != nullptr) return showCrt(frame);
  const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
  const PixelTarget target{rgb_.data(), shape_.size.width, shape_.size};
  // Most of the picture stays as it was from one frame to the next: only
  // the film rows of source rows that changed are drawn again.
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  if (!painted_ || changedRows_.all()) {
    paintBorders(target, fit_);
    scaler_.scale(frame.pixels, source, target, fit_);
    painted_ = true;
    return {{0, target.size.height}};
  }
  return scaler_.scale(frame.pixels, source, target, fit_, changed);
}

bool FilmPicture::drawsWholeRows(PictureSize source) {
  if (source == rowsSource_) return sourceInWholeRows_;
  rowsSource_ = source;
  const AxisMap rows = mapAxis(shape_.look.scaling, fit_.height, source.height);
  sourceInWholeRows_ = rows.taps.size() == static_cast<std::size_t>(fit_.height);
  if (!sourceInWholeRows_) return false;
  const auto width = static_cast<std::size_t>(shape_.size.width);
  const auto lines = static_cast<std::size_t>(source.height);
  rowLine_.assign(static_cast<std::size_t>(shape_.size.height), source.height);
  for (int y = 0; y < fit_.height; ++y) {
    rowLine_[static_cast<std::size_t>(fit_.y + y)] = rows.taps[static_cast<std::size_t>(y)].source;
  }
  // Where every film column shows one pixel of the scan line unblended,
  // each line is made straight from the frame's pixels, one at a time.
  const AxisMap columns = mapAxis(shape_.look.scaling, fit_.width, source.width);
  columnsWhole_ = columns.taps.size() == static_cast<std::size_t>(fit_.width);
  columnPixel_.clear();
  for (const AxisMap::Tap& tap : columns.taps) columnPixel_.push_back(tap.source);
  lines_.assign((columnsWhole_ ? 1 : lines + 1) * width, 0);
  lineWritten_.assign(lines + 1, 0);
  likeLineAbove_.assign(lines + 1, 0);
  lineClass_.assign(lines + 1, 0);
  lineLuma_.assign((lines + 1) * width, 0);
  lineSums_.assign((lines + 1) * width / 2, 0);
  pairChroma_.assign(static_cast<std::size_t>(shape_.size.height / 2) * width, 0);
  return true;
}

std::vector<RowSpan> FilmPicture::makeRows(const Frame& frame) {
  const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
  const auto width = static_cast<std::uint32_t>(shape_.size.width);
  const auto lines = static_cast<std::size_t>(source.height);
  const auto sourceWidth = static_cast<std::size_t>(source.width);
  const std::uint32_t chromaWidth = width / 2;
  const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
  const bool whole = !painted_ || changedRows_.all();
  painted_ = true;
  std::fill(lineWritten_.begin(), lineWritten_.end(), std::uint8_t{whole});
  const auto sourceLine = [&](std::size_t line) { return frame.pixels.data() + line * sourceWidth; };
  // A scan line across the film, between black borders.
  const auto filmLine = [&](std::size_t line) -> const std::uint32_t* {
    if (!columnsWhole_) return &lines_[line * width];
    if (line == lines) {
      std::fill(lines_.begin(), lines_.end(), 0);
    } else {
      pickPixels(sourceLine(line), columnPixel_.data(), &lines_[static_cast<std::size_t>(fit_.x)],
                 static_cast<std::uint32_t>(columnPixel_.size()));
    }
    return lines_.data();
  };
  if (columnsWhole_) {
    if (!whole) std::copy_n(changed.begin(), lines, lineWritten_.begin());
  } else {
    // The scan lines scaled across into lines_ (the frame's height of rows
    // maps each row to one scan line).
    const PixelTarget target{lines_.data(), shape_.size.width, {shape_.size.width, source.height}};
    const PictureRect across{fit_.x, 0, fit_.width, source.height};
    const std::vector<RowSpan> written = whole ? scaler_.scale(frame.pixels, source, target, across)
                                               : scaler_.scale(frame.pixels, source, target, across, changed);
    for (const RowSpan& span : written) {
      std::fill_n(lineWritten_.begin() + span.first, span.count, std::uint8_t{1});
    }
  }
  // Runs of alike scan lines (mode 13h shows each pixel row twice) share
  // their luma and chroma; the black line is a run of its own.
  for (std::size_t line = 0; line <= lines; ++line) {
    const bool mayHaveMoved = lineWritten_[line] != 0 || (line > 0 && lineWritten_[line - 1] != 0);
    if (mayHaveMoved) {
      likeLineAbove_[line] =
          line > 0 && line < lines && !rowsDiffer(sourceLine(line - 1), sourceLine(line), sourceWidth);
    }
    const int wasClass = lineClass_[line];
    const int lineClass = likeLineAbove_[line] ? lineClass_[line - 1] : static_cast<int>(line);
    lineClass_[line] = lineClass;
    if (lineClass == static_cast<int>(line) && (lineWritten_[line] != 0 || wasClass != lineClass)) {
      const std::uint32_t* const pixels = filmLine(line);
      lumaRow(pixels, &lineLuma_[line * width], width);
      sumsAcross(pixels, &lineSums_[line * chromaWidth], chromaWidth);
    }
  }
  // The chroma of each pair of film rows whose scan lines changed, or a
  // copy of the pair's above where both show the same.
  const std::size_t pairs = rowLine_.size() / 2;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    const auto upper = static_cast<std::size_t>(rowLine_[2 * pair]);
    const auto lower = static_cast<std::size_t>(rowLine_[2 * pair + 1]);
    if (lineWritten_[upper] == 0 && lineWritten_[lower] == 0) continue;
    std::uint8_t* chroma = &pairChroma_[pair * width];
    if (pair > 0 && lineClass_[upper] == lineClass_[static_cast<std::size_t>(rowLine_[2 * pair - 2])] &&
        lineClass_[lower] == lineClass_[static_cast<std::size_t>(rowLine_[2 * pair - 1])]) {
      std::memcpy(chroma, chroma - width, width);
      continue;
    }
    chromaOfSums(&lineSums_[static_cast<std::size_t>(lineClass_[upper]) * chromaWidth],
                 &lineSums_[static_cast<std::size_t>(lineClass_[lower]) * chromaWidth], chroma, chroma + chromaWidth,
                 chromaWidth);
  }
  std::vector<RowSpan> rows;
  for (int y = 0; y < shape_.size.height; ++y) {
    if (lineWritten_[static_cast<std::size_t>(rowLine_[static_cast<std::size_t>(y)])] == 0) continue;
    if (!rows.empty() && rows.back().first + rows.back().count == y) {
      ++rows.back().count;
    } else {
      rows.push_back({y, 1});
    }
  }
  return rows;
}

void FilmPicture::copyRows(int first, int end, std::uint8_t* planes) const {
  const auto width = static_cast<std::size_t>(shape_.size.width);
  const std::size_t chromaWidth = width / 2;
  for (auto y = static_cast<std::size_t>(first); y < static_cast<std::size_t>(end); ++y) {
    const auto line = static_cast<std::size_t>(lineClass_[static_cast<std::size_t>(rowLine_[y])]);
    std::memcpy(planes + y * width, &lineLuma_[line * width], width);
  }
  std::uint8_t* const bluePlane = planes + width * static_cast<std::size_t>(shape_.size.height);
  std::uint8_t* const redPlane = bluePlane + chromaWidth * static_cast<std::size_t>(shape_.size.height / 2);
  for (auto pair = static_cast<std::size_t>(first / 2); pair < static_cast<std::size_t>((end + 1) / 2); ++pair) {
    const std::uint8_t* chroma = &pairChroma_[pair * width];
    std::memcpy(bluePlane + pair * chromaWidth, chroma, chromaWidth);
    std::memcpy(redPlane + pair * chromaWidth, chroma + chromaWidth, chromaWidth);
  }
}

void FilmPicture::convertRows(int first, int end, std::uint8_t* planes) {
  convertLuma(first, end, planes);
  convertChroma(first / 2, (end + 1) / 2, planes);
}

void FilmPicture::convertLuma(int first, int end, std::uint8_t* planes) const {
  // Plain pointers: stores through a byte pointer could alias the vectors'
  // own members, which would keep the compiler reloading them.
  const auto width = static_cast<std::uint32_t>(shape_.size.width);
  const std::uint32_t* const rgb = rgb_.data();
  for (auto y = static_cast<std::uint32_t>(first); y < static_cast<std::uint32_t>(end); ++y) {
    const std::uint32_t* in = rgb + std::size_t{y} * width;
    std::uint8_t* luma = planes + std::size_t{y} * width;
    // A scan line is several rows of the film: a row like the one above it
    // (made just before) is a copy of its luma.
    if (y > static_cast<std::uint32_t>(first) && !rowsDiffer(in, in - width, width)) {
      std::memcpy(luma, luma - width, width);
      continue;
    }
    lumaRow(in, luma, width);
  }
}

void FilmPicture::convertChroma(int firstPair, int endPair, std::uint8_t* planes) const {
  const auto width = static_cast<std::uint32_t>(shape_.size.width);
  const std::uint32_t* const rgb = rgb_.data();
  const std::uint32_t chromaWidth = width / 2;
  std::uint8_t* const bluePlane = planes + std::size_t{width} * static_cast<std::size_t>(shape_.size.height);
  std::uint8_t* const redPlane =
      bluePlane + std::size_t{chromaWidth} * static_cast<std::size_t>(shape_.size.height / 2);
  for (auto pair = static_cast<std::uint32_t>(firstPair); pair < static_cast<std::uint32_t>(endPair); ++pair) {
    const std::uint32_t* upper = rgb + std::size_t{2 * pair} * width;
    const std::uint32_t* lower = upper + width;
    std::uint8_t* blue = bluePlane + std::size_t{pair} * chromaWidth;
    std::uint8_t* red = redPlane + std::size_t{pair} * chromaWidth;
    // Two rows like the two above them (made just before) give their chroma.
    if (pair > static_cast<std::uint32_t>(firstPair) && !rowsDiffer(upper, upper - 2 * width, 2 * width)) {
      std::memcpy(blue, blue - chromaWidth, chromaWidth);
      std::memcpy(red, red - chromaWidth, chromaWidth);
      continue;
    }
    chromaRow(upper, lower, blue, red, chromaWidth);
  }
}

std::size_t FilmPicture::bytes(Layout layout) const {
  return layout == Layout::Rgb ? rgb_.size() * sizeof(std::uint32_t) : rgb_.size() * 3 / 2;
}

std::uint64_t FilmPicture::pictureIn(const std::uint8_t* into, Layout layout) const {
  for (const Held& held : held_) {
    if (held.at == into) return held.layout == layout ? held.picture : 0;
  }
  return 0;
}

void FilmPicture::convertInto(const Frame& frame, const Inspection* inspection, std::span<std::uint8_t> into,
                              Layout layout) {
  static_assert(std::endian::native == std::endian::little, "0x00RRGGBB is blue, green, red, 0 in memory");
  ++pictures_;
  const bool byRows = layout == Layout::Planes && crt_ == nullptr && inspectorWidth_ == 0 &&
                      drawsWholeRows({static_cast<int>(frame.width), static_cast<int>(frame.height)});
  if (byRows != madeByRows_) {
    // The other way keeps other pictures: this one is made whole.
    changedRows_.forget();
    painted_ = false;
    madeByRows_ = byRows;
  }
  for (const RowSpan& span : byRows ? makeRows(frame) : scale(frame, inspection)) {
    std::fill_n(rowChangedIn_.begin() + span.first, span.count, pictures_);
  }
  // The rows that changed since the buffer last held a picture, in runs.
  const std::uint64_t since = pictureIn(into.data(), layout);
  const int height = shape_.size.height;
  const auto rowBytes = static_cast<std::size_t>(shape_.size.width) * sizeof(std::uint32_t);
  const auto* rgb = reinterpret_cast<const std::uint8_t*>(rgb_.data());
  for (int first = 0; first < height;) {
    if (rowChangedIn_[static_cast<std::size_t>(first)] <= since) {
      ++first;
      continue;
    }
    int end = first + 1;
    while (end < height && rowChangedIn_[static_cast<std::size_t>(end)] > since) ++end;
    if (byRows) {
      copyRows(first, end, into.data());
    } else if (layout == Layout::Planes) {
      convertRows(first, end, into.data());
    } else {
      const std::size_t at = static_cast<std::size_t>(first) * rowBytes;
      std::memcpy(into.data() + at, rgb + at, static_cast<std::size_t>(end - first) * rowBytes);
    }
    first = end;
  }
  for (Held& held : held_) {
    if (held.at == into.data()) {
      held = {into.data(), layout, pictures_};
      return;
    }
  }
  held_.push_back({into.data(), layout, pictures_});
}

std::span<const std::uint8_t> FilmPicture::convert(const Frame& frame, const Inspection* inspection) {
  own_.resize(bytes(Layout::Planes));
  convertInto(frame, inspection, own_, Layout::Planes);
  return own_;
}

std::span<const std::uint8_t> FilmPicture::convertToRgb(const Frame& frame, const Inspection* inspection) {
  own_.resize(bytes(Layout::Rgb));
  convertInto(frame, inspection, own_, Layout::Rgb);
  return own_;
}

}  // namespace velkor
