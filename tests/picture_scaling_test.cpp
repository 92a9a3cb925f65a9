// The picture's scaling and changed rows, as every front end and the film
// use them: equal shares for every scan line and column, exact colours where
// nothing is blended, and redrawing only what changed giving what a fresh
// drawing gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "app/picture/changed_rows.h"
#include "app/picture/picture_scaler.h"

namespace velkor {
namespace {

// Scales `source` into a picture of exactly `output`.
std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& source, PictureSize sourceSize, PictureSize output,
                                  Scaling scaling) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(output.width * output.height), 0xEEEEEE);
  PictureScaler(scaling).scale(source, sourceSize, {pixels.data(), output.width, output},
                               {0, 0, output.width, output.height});
  return pixels;
}

// Source lines alternately black and white, scaled to `outputs` lines: each
// line's share of the output, read from the grey of each output line (the
// white share of a blend) in order, line after line.
std::vector<double> lineShares(int sources, int outputs, Scaling scaling, bool columns) {
  const PictureSize sourceSize = columns ? PictureSize{sources, 3} : PictureSize{3, sources};
  const PictureSize output = columns ? PictureSize{outputs, 2} : PictureSize{2, outputs};
  std::vector<std::uint32_t> source(static_cast<std::size_t>(sources * 3));
  for (int line = 0; line < sources; ++line) {
    for (int across = 0; across < 3; ++across) {
      source[static_cast<std::size_t>(columns ? across * sources + line : line * 3 + across)] =
          line % 2 != 0 ? 0xFFFFFF : 0x000000;
    }
  }
  const std::vector<std::uint32_t> pixels = scaled(source, sourceSize, output, scaling);
  std::vector<double> shares(static_cast<std::size_t>(sources));
  int line = 0;
  for (int at = 0; at < outputs; ++at) {
    const std::uint32_t pixel = pixels[static_cast<std::size_t>(columns ? at : at * 2)];
    EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF) << "a grey";
    const double white = static_cast<double>(pixel & 0xFF) / 255.0;
    const double ofLine = line % 2 != 0 ? white : 1.0 - white;
    if (ofLine > 0.999 || line + 1 == sources) {
      shares[static_cast<std::size_t>(line)] += 1.0;
    } else if (ofLine < 0.001) {
      shares[static_cast<std::size_t>(++line)] += 1.0;
    } else {
      shares[static_cast<std::size_t>(line)] += ofLine;
      shares[static_cast<std::size_t>(++line)] += 1.0 - ofLine;
    }
  }
  return shares;
}

double largestDeviation(const std::vector<double>& shares, double mean) {
  double largest = 0;
  for (double share : shares) largest = std::max(largest, std::abs(share - mean));
  return largest;
}

TEST(SharpScaling, EveryLineAndColumnGetsTheSameShareAtAnySize) {
  struct Case {
    int sources;
    int outputs;
    bool columns;
  };
  // Scan lines into the default window, a 1080p screen, the films; mode
  // 13h's and text mode's columns likewise.
  const Case cases[] = {{400, 720, false},  {400, 1080, false}, {400, 1200, false}, {400, 900, false},
                        {400, 2400, false}, {400, 401, false},  {320, 960, true},   {320, 1440, true},
                        {720, 960, true},   {720, 1440, true},  {720, 1600, true},  {720, 1000, true}};
  for (const Case& c : cases) {
    const double mean = static_cast<double>(c.outputs) / c.sources;
    const std::vector<double> shares = lineShares(c.sources, c.outputs, Scaling::Sharp, c.columns);
    // Within the rounding of an 8-bit blend.
    EXPECT_LT(largestDeviation(shares, mean), 0.02) << c.sources << " into " << c.outputs;
  }
  // Nearest neighbour at 1.8x gives lines of 1 or 2 rows: the measure tells them apart.
  EXPECT_GT(largestDeviation(lineShares(400, 720, Scaling::Nearest, false), 1.8), 0.4);
}

TEST(SharpScaling, UnblendedPixelsKeepTheirColourAndWholeMultiplesAreExact) {
  std::mt19937 random(16);
  const PictureSize sourceSize{320, 400};
  std::vector<std::uint32_t> source(320 * 400);
  for (std::uint32_t& pixel : source) pixel = random() & 0xFFFFFF;
  // The output cell i of m covers [i n / m, (i + 1) n / m) of the source:
  // unblended when no source boundary lies inside it.
  const auto unblended = [](int cell, int outputs, int sources) {
    return (cell * sources) / outputs == ((cell + 1) * sources - 1) / outputs;
  };
  for (const PictureSize output : {PictureSize{960, 720}, PictureSize{1440, 1080}, PictureSize{1600, 1200}}) {
    const std::vector<std::uint32_t> pixels = scaled(source, sourceSize, output, Scaling::Sharp);
    int exact = 0;
    for (int y = 0; y < output.height; ++y) {
      if (!unblended(y, output.height, sourceSize.height)) continue;
      for (int x = 0; x < output.width; ++x) {
        if (!unblended(x, output.width, sourceSize.width)) continue;
        const int sourceX = x * sourceSize.width / output.width;
        const int sourceY = y * sourceSize.height / output.height;
        ASSERT_EQ(pixels[static_cast<std::size_t>(y * output.width + x)],
                  source[static_cast<std::size_t>(sourceY * sourceSize.width + sourceX)])
            << output.width << "x" << output.height << " at " << x << "," << y;
        ++exact;
      }
    }
    // 1600 x 1200 is 5 x 3 for every pixel: nothing blended at all.
    if (output.width == 1600) {
      EXPECT_EQ(exact, 1600 * 1200);
    }
  }
}

TEST(SharpScaling, ShrinkingWeighsEverySourceLine) {
  // 400 lines into 240 rows (a 320 x 240 film): one colour stays that colour
  // and the mean of the picture stays the mean.
  std::vector<std::uint32_t> grey(320 * 400, 0x808080);
  for (std::uint32_t pixel : scaled(grey, {320, 400}, {320, 240}, Scaling::Sharp)) ASSERT_EQ(pixel, 0x808080u);
  std::vector<std::uint32_t> lines(320 * 400);
  for (std::size_t at = 0; at < lines.size(); ++at) lines[at] = (at / 320) % 2 != 0 ? 0xFFFFFF : 0x000000;
  double sum = 0;
  for (std::uint32_t pixel : scaled(lines, {320, 400}, {320, 240}, Scaling::Sharp)) sum += pixel & 0xFF;
  EXPECT_NEAR(sum / (320 * 240), 127.5, 0.5);
}

// The scaler against its maps applied by hand, pixel by pixel: across first,
// each source row to the output's width, then down, each step rounded as
// blendPixels rounds. Whole multiples, blends across and down, shrinking and
// nearest, on pictures of random colours.
TEST(PictureScaler, GivesItsMapsAppliedPixelByPixel) {
  struct Case {
    PictureSize source;
    PictureSize output;
    Scaling scaling;
  };
  const Case cases[] = {
      {{320, 400}, {960, 720}, Scaling::Sharp},  {{320, 400}, {1600, 1200}, Scaling::Sharp},
      {{320, 400}, {1000, 750}, Scaling::Sharp}, {{720, 400}, {960, 720}, Scaling::Sharp},
      {{320, 400}, {320, 240}, Scaling::Sharp},  {{320, 400}, {1000, 750}, Scaling::Nearest},
      {{320, 400}, {963, 7}, Scaling::Sharp},    {{320, 400}, {640, 480}, Scaling::Sharp},
      {{320, 400}, {1280, 960}, Scaling::Sharp}, {{320, 400}, {2240, 1680}, Scaling::Sharp},
  };
  std::mt19937 random(18);
  for (const Case& c : cases) {
    std::vector<std::uint32_t> source(static_cast<std::size_t>(c.source.width * c.source.height));
    for (std::uint32_t& pixel : source) pixel = random() & 0xFFFFFF;
    // Rows alike in pairs and runs, as mode 13h's scan lines mostly are.
    for (int row = 1; row < c.source.height; ++row) {
      if (row % 2 == 1 || row % 7 < 3) {
        std::copy_n(source.begin() + (row - 1) * c.source.width, c.source.width, source.begin() + row * c.source.width);
      }
    }
    const AxisMap columns = mapAxis(c.scaling, c.output.width, c.source.width);
    const AxisMap rows = mapAxis(c.scaling, c.output.height, c.source.height);
    const auto apply = [](std::span<const AxisMap::Tap> taps, const auto& pixelOf) {
      std::vector<std::uint32_t> pixels;
      std::vector<int> weights;
      for (const AxisMap::Tap& tap : taps) {
        pixels.push_back(pixelOf(tap.source));
        weights.push_back(tap.weight);
      }
      return blendPixels(pixels, weights);
    };
    std::vector<std::uint32_t> across(static_cast<std::size_t>(c.source.height * c.output.width));
    for (int row = 0; row < c.source.height; ++row) {
      for (int x = 0; x < c.output.width; ++x) {
        across[static_cast<std::size_t>(row * c.output.width + x)] = apply(
            columns.of(x), [&](int column) { return source[static_cast<std::size_t>(row * c.source.width + column)]; });
      }
    }
    const std::vector<std::uint32_t> pixels = scaled(source, c.source, c.output, c.scaling);
    for (int y = 0; y < c.output.height; ++y) {
      for (int x = 0; x < c.output.width; ++x) {
        const std::uint32_t expected =
            apply(rows.of(y), [&](int row) { return across[static_cast<std::size_t>(row * c.output.width + x)]; });
        ASSERT_EQ(pixels[static_cast<std::size_t>(y * c.output.width + x)], expected)
            << c.source.width << "x" << c.source.height << " into " << c.output.width << "x" << c.output.height
            << " at " << x << "," << y;
      }
    }
  }
}

TEST(PictureScaler, RedrawingOnlyChangedRowsGivesWhatAFreshScalingGives) {
  for (const PictureSize output : {PictureSize{1000, 750}, PictureSize{960, 720}}) {
    std::vector<std::uint32_t> running(static_cast<std::size_t>(output.width * output.height));
    const PixelTarget target{running.data(), output.width, output};
    PictureScaler scaler;
    ChangedRows changedRows;
    for (int n = 0; n < 10; ++n) {
      // A band moving over a still background, and a mode change in between,
      // like the show's; the background's rows alike in pairs, some of which
      // come apart and together again.
      const int width = n == 6 ? 720 : 320;
      const auto rowLength = static_cast<std::size_t>(width);
      std::vector<std::uint32_t> pixels(rowLength * 400);
      for (std::size_t at = 0; at < pixels.size(); ++at) {
        const std::size_t row = at / rowLength;
        const bool apart = row / 2 % 3 == 0 && (row / 10 + static_cast<std::size_t>(n)) % 2 == 0;
        const std::size_t likeRow = row % 2 == 1 && !apart ? row - 1 : row;
        pixels[at] = static_cast<std::uint32_t>((likeRow * 977 + at % rowLength) * 2654435761u) & 0xFFFFFF;
      }
      for (int row = 37 * n; row < 37 * n + 21; ++row) {
        std::fill_n(pixels.begin() + row * width, width, 0x2A3F15u + static_cast<std::uint32_t>(n));
      }
      const Frame frame{static_cast<std::uint64_t>(n + 1), static_cast<std::uint32_t>(width), 400, pixels, 0, {}, 0};
      const std::span<const std::uint8_t> changed = changedRows.compare(frame);
      scaler.scale(pixels, {width, 400}, target, {0, 0, output.width, output.height},
                   changedRows.all() ? std::span<const std::uint8_t>{} : changed);
      EXPECT_EQ(running, scaled(pixels, {width, 400}, output, Scaling::Sharp))
          << output.width << "x" << output.height << ", frame " << n + 1;
    }
  }
}

TEST(ChangedRows, FlagsTheRowsThatDifferFromTheFrameBefore) {
  std::vector<std::uint32_t> pixels(4 * 5, 7);
  ChangedRows changedRows;
  changedRows.compare({1, 4, 5, pixels, 0, {}, 0});
  EXPECT_TRUE(changedRows.all());
  pixels[1 * 4 + 2] = 9;
  pixels[3 * 4 + 0] = 9;
  const std::span<const std::uint8_t> changed = changedRows.compare({2, 4, 5, pixels, 0, {}, 0});
  EXPECT_FALSE(changedRows.all());
  EXPECT_EQ(std::vector<std::uint8_t>(changed.begin(), changed.end()), (std::vector<std::uint8_t>{0, 1, 0, 1, 0}));
  EXPECT_EQ(changedRows.first(), 1);
  EXPECT_EQ(changedRows.end(), 4);
  changedRows.compare({3, 4, 5, pixels, 0, {}, 0});
  EXPECT_EQ(changedRows.first(), changedRows.end());
  // Another shape, even of the same number of pixels, is new throughout.
  changedRows.compare({4, 5, 4, pixels, 0, {}, 0});
  EXPECT_TRUE(changedRows.all());
}

// An account is taken for the frame that was drawn over (the same pixels,
// the last frame compared); a frame without one is compared, and the rows an
// account passed over count as changed then: here row 1 went back to what the
// kept copy still holds.
TEST(ChangedRows, TakesAFramesAccountAndComparesWithoutOne) {
  std::vector<std::uint32_t> pixels(4 * 3, 7);
  ChangedRows changedRows;
  changedRows.compare({1, 4, 3, pixels, 0, {}, 0});
  pixels[1 * 4] = 9;
  const std::vector<std::uint8_t> account{0, 1, 0};
  std::span<const std::uint8_t> changed = changedRows.compare({2, 4, 3, pixels, 0, account, 1});
  EXPECT_EQ(std::vector<std::uint8_t>(changed.begin(), changed.end()), account);
  // An account against another frame than the last compared does not hold.
  pixels[1 * 4] = 7;
  const std::vector<std::uint8_t> stale{1, 0, 1};
  changed = changedRows.compare({3, 4, 3, pixels, 0, stale, 1});
  EXPECT_EQ(std::vector<std::uint8_t>(changed.begin(), changed.end()), (std::vector<std::uint8_t>{0, 1, 0}));
  changedRows.compare({4, 4, 3, pixels, 0, {}, 0});
  EXPECT_EQ(changedRows.first(), changedRows.end());
}

}  // namespace
}  // namespace velkor
