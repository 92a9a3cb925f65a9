#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "app/picture/crt_look.h"
#include "data/show_timeline.h"
#include "intro/intro_sequence.h"
#include "machine_fixture.h"
#include "music/music_player.h"
#include "platform/vga/frame.h"

namespace velkor {
namespace {

constexpr int kGraphicsWidth = 320;
constexpr int kTextWidth = 720;
constexpr int kLines = 400;

struct TestFrame {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width;
  Frame frame() const { return {1, width, static_cast<std::uint32_t>(pixels.size() / width), pixels, 0, {}, 0}; }
};

TestFrame flat(std::uint32_t colour, int width = kGraphicsWidth) {
  return {std::vector<std::uint32_t>(static_cast<std::size_t>(width) * kLines, colour),
          static_cast<std::uint32_t>(width)};
}

struct Size {
  int width;
  int height;
};

int channel(std::uint32_t pixel, int which) { return static_cast<int>(pixel >> (16 - 8 * which) & 0xFF); }

// The display's light of an output level, as the display decodes it.
double displayLight(int level) { return std::pow(level / 255.0, double{kCrtDisplayGamma}); }

TEST(CrtLook, TheTapsStayInsideTheSourceAndAddUpToOneAwayFromTheEdges) {
  struct Case {
    int outputs;
    int sources;
  };
  // Whole multiples, the default window, fractions, text mode, and pictures
  // smaller than the source down to a single cell.
  const Case cases[] = {{1600, kGraphicsWidth}, {960, kGraphicsWidth}, {1001, kGraphicsWidth}, {3200, kTextWidth},
                        {960, kTextWidth},      {320, kTextWidth},     {100, kGraphicsWidth},  {1, kGraphicsWidth}};
  for (const Case& c : cases) {
    const CrtTaps taps = crtColumnTaps(c.outputs, c.sources);
    ASSERT_EQ(taps.first.size(), static_cast<std::size_t>(c.outputs));
    for (int cell = 0; cell < c.outputs; ++cell) {
      const int first = taps.first[static_cast<std::size_t>(cell)];
      ASSERT_GE(first, 0) << c.outputs << " from " << c.sources;
      ASSERT_LE(first + taps.taps, c.sources) << c.outputs << " from " << c.sources;
      const auto weights =
          std::span(taps.weights)
              .subspan(static_cast<std::size_t>(cell * taps.taps), static_cast<std::size_t>(taps.taps));
      const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
      // Near an edge part of the light falls beside the picture.
      const double centre = (cell + 0.5) * c.sources / c.outputs;
      if (centre > 12 && centre < c.sources - 12) {
        EXPECT_NEAR(sum, 1.0, 2e-3) << "column " << cell << " of " << c.outputs << " from " << c.sources;
      } else {
        EXPECT_LE(sum, 1.0 + 1e-3);
      }
    }
  }
  for (const int rows : {1200, 720, 1080, 400, 240, 7}) {
    const CrtLineTaps lines = crtLineTaps(rows, kLines);
    for (int row = 0; row < rows; ++row) {
      ASSERT_GE(lines.narrow.first[static_cast<std::size_t>(row)], 0);
      ASSERT_LE(lines.narrow.first[static_cast<std::size_t>(row)] + lines.narrow.taps, kLines);
    }
    // Over each line's share of the rows, a flat field is as bright as the line.
    for (const auto* weights : {&lines.narrow.weights, &lines.wide}) {
      const double total = std::accumulate(weights->begin(), weights->end(), 0.0);
      EXPECT_NEAR(total / rows, 1.0, 2e-3) << rows << " rows";
    }
  }
}

TEST(CrtLook, AFlatFieldKeepsItsLightThroughLinesAndGrille) {
  // Mid grey; the edges' light falls beside the picture, so the middle is measured.
  const TestFrame grey = flat(0x808080);
  CrtLook look(1600, 1200);
  const std::span<const std::uint32_t> picture = look.render(grey.frame());
  double light = 0;
  int count = 0;
  for (int y = 300; y < 900; ++y) {
    for (int x = 300; x < 1300; ++x) {
      for (int c = 0; c < 3; ++c) light += displayLight(channel(picture[static_cast<std::size_t>(y * 1600 + x)], c));
      count += 3;
    }
  }
  EXPECT_NEAR(light / count, crtLight(0x80), 0.01 * crtLight(0x80));
  // The monitor's gamma darkens the middle tones a little.
  EXPECT_LT(crtLight(0x80), displayLight(0x80));
}

TEST(CrtLook, ScanLinesShowFaintlyAndLessWhereTheyAreBright) {
  // At 1200 rows each scan line has three: its middle one is the brightest.
  const auto gapDepth = [](std::uint32_t colour) {
    const TestFrame frame = flat(colour);
    CrtLook look(1600, 1200);
    const std::span<const std::uint32_t> picture = look.render(frame.frame());
    const auto rowLight = [&](int y) {
      double sum = 0;
      for (int x = 600; x < 603; ++x) {
        for (int c = 0; c < 3; ++c) sum += displayLight(channel(picture[static_cast<std::size_t>(y * 1600 + x)], c));
      }
      return sum;
    };
    const double middle = rowLight(601);
    const double edge = rowLight(600);
    EXPECT_DOUBLE_EQ(edge, rowLight(602));
    return 1 - edge / middle;
  };
  const double dark = gapDepth(0x404040);
  const double bright = gapDepth(0xC0C0C0);
  EXPECT_GT(dark, 0.05);
  EXPECT_LT(dark, 0.3);
  EXPECT_GT(bright, 0.0);
  EXPECT_LT(bright, dark);
}

TEST(CrtLook, TheGrilleLetsEachColumnsStripeThrough) {
  const TestFrame grey = flat(0x606060);
  CrtLook look(960, 720);
  const std::span<const std::uint32_t> picture = look.render(grey.frame());
  for (int x = 400; x < 406; ++x) {
    const std::uint32_t pixel = picture[static_cast<std::size_t>(360 * 960 + x)];
    const int stripe = crtStripeAt(x, 960);
    EXPECT_EQ(stripe, x % 3);
    for (int c = 0; c < 3; ++c) {
      if (c == stripe) continue;
      EXPECT_GT(channel(pixel, stripe), channel(pixel, c) + 10) << "column " << x;
    }
  }
  // Wide pictures get wider stripes.
  EXPECT_EQ(crtStripeAt(1, 3840), 0);
  EXPECT_EQ(crtStripeAt(2, 3840), 1);
}

TEST(CrtLook, APixelSoftensALittleAlongItsLineAndGlowsFurther) {
  // One white mode 13h pixel (two scan lines) at x = 160 on black, at 5 x 3.
  TestFrame frame = flat(0);
  for (const int line : {200, 201}) frame.pixels[static_cast<std::size_t>(line * kGraphicsWidth + 160)] = 0xFFFFFF;
  CrtLook look(1600, 1200);
  const std::span<const std::uint32_t> picture = look.render(frame.frame());
  const auto light = [&](int x) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) sum += displayLight(channel(picture[static_cast<std::size_t>(601 * 1600 + x)], c));
    return sum;
  };
  double inside = 0;
  for (int x = 800; x < 805; ++x) inside += light(x);
  double beside = 0;  // the neighbours' halves next to it
  for (int x = 795; x < 800; ++x) beside += light(x);
  double further = 0;  // two and three pixels away
  for (int x = 805 + 5; x < 805 + 15; ++x) further += light(x);
  EXPECT_GT(beside, 0.05 * inside);
  EXPECT_LT(beside, 0.5 * inside);
  EXPECT_GT(further, 0.0);
  EXPECT_LT(further, 0.1 * inside);
  // The line above and below: the beam's spot, not a pixel's height.
  EXPECT_EQ(picture[static_cast<std::size_t>(550 * 1600 + 802)], 0u);
}

TEST(CrtLook, OnlyChangedLinesAreMadeAgainWithTheSameResult) {
  // A busy picture, then one with a few lines changed, in graphics and text
  // mode and at sizes the lines do not divide.
  for (const int width : {kGraphicsWidth, kTextWidth}) {
    TestFrame first = flat(0, width);
    for (std::size_t i = 0; i < first.pixels.size(); ++i) {
      first.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    }
    const auto row = [width](TestFrame& frame, int line) {
      return std::span(frame.pixels).subspan(static_cast<std::size_t>(line * width), static_cast<std::size_t>(width));
    };
    // Lines 11 and 12 repeat line 10, as double scanning does, and lines
    // 30 and 31 are grey.
    std::ranges::copy(row(first, 10), row(first, 11).begin());
    std::ranges::copy(row(first, 10), row(first, 12).begin());
    for (const int line : {30, 31}) {
      for (std::uint32_t& pixel : row(first, line)) pixel = (pixel & 0xFF) * 0x010101;
    }
    TestFrame second = first;
    // Changed: lines the others repeated and no longer do, a grey line
    // staying grey, one turning grey and one repeating another.
    for (const int line : {0, 10, 30, 57, 58, 399}) {
      for (std::uint32_t& pixel : row(second, line)) pixel ^= 0x5A5A5A;
    }
    for (std::uint32_t& pixel : row(second, 40)) pixel = (pixel >> 8 & 0xFF) * 0x010101;
    std::ranges::copy(row(second, 30), row(second, 31).begin());
    for (const Size size : {Size{1001, 751}, Size{960, 720}}) {
      CrtLook incremental(size.width, size.height);
      incremental.render(flat(0x123456).frame());  // a frame of the other mode's size first
      incremental.render(first.frame());
      const std::vector<std::uint32_t> again(incremental.render(second.frame()).begin(),
                                             incremental.render(second.frame()).end());
      CrtLook fresh(size.width, size.height);
      const std::span<const std::uint32_t> whole = fresh.render(second.frame());
      ASSERT_EQ(again.size(), whole.size());
      for (std::size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(again[i], whole[i]) << "pixel " << i % size.width << "," << i / size.width << " of a " << width
                                      << " wide frame at " << size.width << "x" << size.height;
      }
      // Drawn straight into an image wider than the picture, whose rows 100
      // to 139 were drawn over meanwhile (by the seek bar, say) and are asked for.
      const int pitch = size.width + 7;
      std::vector<std::uint32_t> image(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(size.height),
                                       0xABCDEF);
      const PixelTarget target{image.data(), pitch, {size.width, size.height}};
      CrtLook drawing(size.width, size.height);
      const RowSpan all{0, size.height};
      drawing.render(first.frame(), target, {&all, 1});
      const RowSpan covered{100, 40};
      for (int row = covered.first; row < covered.first + covered.count; ++row) {
        std::fill_n(image.begin() + row * pitch, size.width, 0x123456u);
      }
      drawing.render(second.frame(), target, {&covered, 1});
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          ASSERT_EQ(image[static_cast<std::size_t>(y * pitch + x)], whole[static_cast<std::size_t>(y * size.width + x)])
              << "pixel " << x << "," << y << " drawn into an image, at " << size.width << "x" << size.height;
        }
        ASSERT_EQ(image[static_cast<std::size_t>(y * pitch + size.width)], 0xABCDEFu) << "past row " << y;
      }
    }
  }
}

// The look as its two passes define it, one pixel at a time from the tables,
// each sum taken in the order of its taps: what the shaders are tested
// against, so the fast rendering must give exactly this.
std::vector<std::uint32_t> plainLook(const Frame& frame, int width, int height) {
  const CrtTaps columns = crtColumnTaps(width, static_cast<int>(frame.width));
  const CrtLineTaps lines = crtLineTaps(height, static_cast<int>(frame.height));
  const auto w = static_cast<std::size_t>(width);
  std::vector<float> along(std::size_t{frame.height} * 3 * w);
  std::vector<float> light(frame.width);
  for (std::size_t line = 0; line < frame.height; ++line) {
    for (int c = 0; c < 3; ++c) {
      for (std::size_t x = 0; x < frame.width; ++x) {
        light[x] = crtLight(static_cast<std::uint8_t>(channel(frame.pixels[line * frame.width + x], c)));
      }
      for (std::size_t x = 0; x < w; ++x) {
        float sum = 0;
        for (int i = 0; i < columns.taps; ++i) {
          sum += columns.weights[x * static_cast<std::size_t>(columns.taps) + static_cast<std::size_t>(i)] *
                 light[static_cast<std::size_t>(columns.first[x] + i)];
        }
        along[(line * 3 + static_cast<std::size_t>(c)) * w + x] = sum;
      }
    }
  }
  std::vector<std::uint32_t> picture(w * static_cast<std::size_t>(height));
  const auto taps = static_cast<std::size_t>(lines.narrow.taps);
  std::vector<std::array<float, 3>> masks(w);
  for (std::size_t x = 0; x < w; ++x) masks[x] = crtMaskAt(static_cast<int>(x), width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::array<float, 3>& mask = masks[x];
      std::uint32_t pixel = 0;
      for (std::size_t c = 0; c < 3; ++c) {
        float sum = 0;
        for (std::size_t i = 0; i < taps; ++i) {
          const float narrow = lines.narrow.weights[y * taps + i];
          const float wider = lines.wide[y * taps + i] - narrow;
          const float h = along[((static_cast<std::size_t>(lines.narrow.first[y]) + i) * 3 + c) * w + x];
          sum += h * (narrow + wider * h);
        }
        pixel = pixel << 8 | crtEncode(sum * mask[c]);
      }
      picture[y * w + x] = pixel;
    }
  }
  return picture;
}

TEST(CrtLook, FramesOfTheShowInTurnComeOutAsThePlainPassesMakeThem) {
  // Noise fields, the title's first frames, consecutive frames of the loop
  // (a few lines changed each), the dialogue, and the credit line in text
  // mode: each size rendering them in turn, as a window or a film does.
  constexpr std::uint64_t kSpace = kFirstLoopFrame + 300;
  constexpr std::uint64_t kLastAnswer = kSpace + 18;
  const auto press = [](std::uint64_t frame, std::uint8_t code) {
    return KeyEvent{(frame - 1) * VideoTiming::kDotsPerFrame, code};
  };
  const std::vector<std::uint64_t> numbers = {2,          3,          kTitleFrame, kFirstLoopFrame, kSpace - 3,
                                              kSpace - 2, kSpace - 1, kSpace + 3,  kSpace + 9,      kLastAnswer + 3};
  testing::RecordingHost host;
  std::optional<testing::StoredFrame> last;
  host.keep = [&](std::uint64_t number) { return std::find(numbers.begin(), numbers.end(), number) != numbers.end(); };
  host.onFrame = [&](const Frame& frame) {
    if (frame.number > kLastAnswer)
      last = {frame.number, frame.width, frame.height, {frame.pixels.begin(), frame.pixels.end()}};
  };
  Machine pc(&host);
  pc.scheduleKeyEvent(press(kSpace, 0x39));
  pc.scheduleKeyEvent(press(kSpace + 2, 0xB9));
  for (const std::uint64_t answer : {kSpace + 6, kSpace + 12, kLastAnswer}) {
    pc.scheduleKeyEvent(press(answer, 0x1C));
    pc.scheduleKeyEvent(press(answer + 2, 0x9C));
  }
  MusicPlayer music(pc);
  try {
    runIntroSequence(pc, music);
  } catch (const ProgramExit&) {
    pc.finishFrame();  // what the program left on screen
  }
  ASSERT_EQ(host.frames.size(), numbers.size());
  ASSERT_TRUE(last.has_value());
  ASSERT_EQ(last->width, static_cast<std::uint32_t>(kTextWidth));
  host.frames.push_back(*last);

  // Every size with the passes for any processor, and with the best this one has.
  struct Case {
    Size size;
    unsigned threads;
    const crt::Passes& passes;
  };
  const crt::Passes baseline = crt::baselinePasses();
  const crt::Passes& best = crt::bestPasses();
  for (const Case c : {Case{{960, 720}, 1, best}, Case{{960, 720}, 1, baseline}, Case{{1600, 1200}, 3, best},
                       Case{{1600, 1200}, 1, baseline}, Case{{1001, 751}, 1, best}, Case{{800, 600}, 2, best},
                       Case{{333, 250}, 1, baseline}, Case{{1440, 1080}, 1, best}}) {
    SCOPED_TRACE(c.passes.name);
    CrtLook look(c.size.width, c.size.height, c.threads, c.passes);
    for (const testing::StoredFrame& stored : host.frames) {
      Frame frame;
      frame.number = stored.number;
      frame.width = stored.width;
      frame.height = stored.height;
      frame.pixels = stored.pixels;
      const std::span<const std::uint32_t> picture = look.render(frame);
      const std::vector<std::uint32_t> plain = plainLook(frame, c.size.width, c.size.height);
      ASSERT_EQ(picture.size(), plain.size());
      const auto differs = std::mismatch(picture.begin(), picture.end(), plain.begin());
      ASSERT_TRUE(differs.first == picture.end())
          << "frame " << stored.number << " at " << c.size.width << "x" << c.size.height << ": pixel "
          << (differs.first - picture.begin()) % c.size.width << "," << (differs.first - picture.begin()) / c.size.width
          << " is " << std::hex << *differs.first << ", not " << *differs.second;
    }
  }
}

TEST(CrtLook, TheEncodingIsTheDisplaysGammaToAFractionOfALevel) {
  for (int step = 0; step <= 1000; ++step) {
    const float light = static_cast<float>(step) / 1000;
    const double exact = 255 * std::pow(light, 1 / double{kCrtDisplayGamma});
    EXPECT_NEAR(crtEncode(light), exact, 0.75) << "light " << light;
  }
  EXPECT_EQ(crtEncode(-1.0f), 0);
  EXPECT_EQ(crtEncode(2.0f), 255);
}

}  // namespace
}  // namespace velkor
