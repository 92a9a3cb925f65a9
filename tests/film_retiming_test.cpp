// A film's frames at 60 and 50 a second from the model's 70.086: which model
// frames each shows, how they are mixed, and that the film keeps the show's
// time; and where the upload's picture lies in its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "app/film/film_retiming.h"
#include "app/picture/picture_fit.h"
#include "platform/vga/video_timing.h"

namespace velkor {
namespace {

constexpr std::uint64_t kPeriod = VideoTiming::kDotsPerFrame;

// Feeds `models` one-pixel model frames, each its own number as colour
// (0x00NNNNNN), and keeps the film frames made.
struct Filmed {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> widths;
};
Filmed film(FilmRetiming& retiming, std::uint64_t models, std::uint32_t width = 1) {
  Filmed made;
  const auto keep = [&](const Frame& frame) {
    made.pixels.push_back(frame.pixels[0]);
    made.widths.push_back(frame.width);
  };
  std::vector<std::uint32_t> pixels(width);
  for (std::uint64_t n = 0; n < models; ++n) {
    std::fill(pixels.begin(), pixels.end(), static_cast<std::uint32_t>(n & 0xFFFFFF));
    retiming.take(Frame{n + 1, width, 1, pixels, (n + 1) * kPeriod, {}, 0}, keep);
  }
  retiming.finish(keep);
  return made;
}

TEST(FilmRetiming, DroppingShowsTheModelFrameOfEachFilmFramesTimeForAnHour) {
  for (const unsigned rate : {60u, 50u}) {
    SCOPED_TRACE(std::to_string(rate) + " frames a second");
    FilmRetiming retiming(rate, RateConversion::Drop);
    constexpr std::uint64_t kHourOfModel = 3'600 * kDotClockHz / kPeriod;
    const Filmed made = film(retiming, kHourOfModel);
    // As many film frames as start within the model's time.
    const std::uint64_t expected = (kHourOfModel * kPeriod * rate + kDotClockHz - 1) / kDotClockHz;
    ASSERT_EQ(made.pixels.size(), expected);
    for (std::uint64_t second = 0; second < 3'600; ++second) {
      const std::uint64_t k = second * rate;
      // The model frame whose period holds second s: floor(s x 70.086).
      const std::uint64_t model = second * kDotClockHz / kPeriod;
      ASSERT_EQ(made.pixels[k], model & 0xFFFFFF) << second << " s";
    }
    // Never a frame skipped twice in a row, nor shown twice.
    for (std::size_t k = 1; k < made.pixels.size(); ++k) {
      const std::uint32_t step = (made.pixels[k] - made.pixels[k - 1]) & 0xFFFFFF;
      ASSERT_TRUE(step == 1 || step == 2) << k;
    }
    // The film ends within one of its frames of the model's end.
    const DotTime end = retiming.filmTime(retiming.filmFrames());
    EXPECT_GE(end, kHourOfModel * kPeriod);
    EXPECT_LT(end - kHourOfModel * kPeriod, kDotClockHz / rate);
  }
}

TEST(FilmRetiming, BlendingWeighsEachModelFrameByItsShareOfTheFilmFramesTime) {
  for (const unsigned rate : {60u, 50u}) {
    SCOPED_TRACE(std::to_string(rate) + " frames a second");
    const FilmRetiming retiming(rate, RateConversion::Blend);
    std::size_t threes = 0;
    for (std::uint64_t k = 0; k < 10 * rate; ++k) {
      const FilmRetiming::Share share = retiming.shareOf(k);
      ASSERT_GE(share.weights.size(), 2u) << k;
      ASSERT_LE(share.weights.size(), 3u) << k;
      threes += share.weights.size() == 3;
      ASSERT_EQ(std::accumulate(share.weights.begin(), share.weights.end(), 0u), FilmRetiming::kWeightOne) << k;
      // Each weight is the overlap of the model frame's period with the film
      // frame's, in exact arithmetic, to within rounding.
      const double start = static_cast<double>(k) * kDotClockHz / rate;
      const double length = static_cast<double>(kDotClockHz) / rate;
      for (std::size_t i = 0; i < share.weights.size(); ++i) {
        const double from = std::max(start, static_cast<double>((share.first + i) * kPeriod));
        const double to = std::min(start + length, static_cast<double>((share.first + i + 1) * kPeriod));
        EXPECT_NEAR(share.weights[i], (to - from) / length * FilmRetiming::kWeightOne, 1.0) << k << " " << i;
      }
    }
    EXPECT_GT(threes, 0u) << "a film frame longer than a model frame sometimes spans three";
  }
}

// sRGB code to light and back, as the tests' own reference.
double light(int code) {
  const double v = code / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
int code(double linear) {
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(v * 255));
}

TEST(FilmRetiming, AMixIsInLinearLightAndWhatStaysTheSameKeepsItsColourExactly) {
  FilmRetiming retiming(60, RateConversion::Blend);
  // Model frame n: every code as a grey ramp in the left half, the same in
  // every frame; in the right half white in even frames, black in odd.
  constexpr std::uint32_t kWidth = 512;
  std::vector<std::vector<std::uint32_t>> pictures;
  std::vector<Frame> films;
  std::vector<std::vector<std::uint32_t>> filmPixels;
  for (std::uint64_t n = 0; n < 20; ++n) {
    std::vector<std::uint32_t> pixels(kWidth);
    for (std::uint32_t x = 0; x < 256; ++x) pixels[x] = x * 0x010101;
    for (std::uint32_t x = 256; x < kWidth; ++x) pixels[x] = n % 2 == 0 ? 0xFFFFFF : 0;
    retiming.take(Frame{n + 1, kWidth, 1, pixels, (n + 1) * kPeriod, {}, 0}, [&](const Frame& frame) {
      filmPixels.emplace_back(frame.pixels.begin(), frame.pixels.end());
    });
  }
  ASSERT_GE(filmPixels.size(), 15u);
  for (std::size_t k = 0; k < filmPixels.size(); ++k) {
    SCOPED_TRACE("film frame " + std::to_string(k));
    for (std::uint32_t x = 0; x < 256; ++x) ASSERT_EQ(filmPixels[k][x], x * 0x010101) << x;
    const FilmRetiming::Share share = retiming.shareOf(k);
    double white = 0;
    for (std::size_t i = 0; i < share.weights.size(); ++i) {
      if ((share.first + i) % 2 == 0) white += share.weights[i];
    }
    const int expected = code(white / FilmRetiming::kWeightOne * light(255));
    const auto got = static_cast<int>(filmPixels[k][300] & 0xFF);
    EXPECT_NEAR(got, expected, 1);
    EXPECT_EQ(filmPixels[k][300], static_cast<std::uint32_t>(got) * 0x010101u);
  }
  // Half white, half black is half the light: code 188, not 128.
  EXPECT_EQ(code(0.5), 188);
}

TEST(FilmRetiming, AFilmFrameAcrossAChangeOfModeShowsTheNewModesPicture) {
  FilmRetiming retiming(50, RateConversion::Blend);
  std::vector<std::uint32_t> widths;
  const auto keep = [&](const Frame& frame) { widths.push_back(frame.width); };
  std::vector<std::uint32_t> graphics(320, 0x102030);
  std::vector<std::uint32_t> text(720, 0x405060);
  for (std::uint64_t n = 0; n < 10; ++n) {
    retiming.take(Frame{n + 1, n < 5 ? 320u : 720u, 1, n < 5 ? std::span<const std::uint32_t>(graphics) : text,
                        (n + 1) * kPeriod, {}, 0},
                  keep);
  }
  retiming.finish(keep);
  // Model frame 5 (0-based) starts at 5 / 70.086 s = film frame 3.57: film
  // frame 3 is a mix across the change and takes the text picture.
  ASSERT_EQ(widths.size(), 8u);
  EXPECT_EQ(widths, (std::vector<std::uint32_t>{320, 320, 320, 720, 720, 720, 720, 720}));
}

TEST(FilmRetiming, AtTheAdaptersOwnRateEveryFrameGoesThroughAsItCame) {
  FilmRetiming retiming(0, RateConversion::Blend);
  const Filmed made = film(retiming, 1'000);
  ASSERT_EQ(made.pixels.size(), 1'000u);
  for (std::uint32_t n = 0; n < 1'000; ++n) ASSERT_EQ(made.pixels[n], n);
  EXPECT_EQ(retiming.filmTime(1'000), 1'000 * kPeriod);
}

TEST(PictureFit, WholeRowsGiveEveryScanLineTheSameRowsInA43PictureFromAnEvenCorner) {
  struct Case {
    PictureSize output;
    PictureRect expected;
  };
  for (const Case& c : {Case{{3840, 2160}, {586, 80, 2666, 2000}},  // the upload: 5 rows a line
                        Case{{1920, 1080}, {426, 140, 1066, 800}},   // 2 rows a line
                        Case{{1600, 1200}, {0, 0, 1600, 1200}},      // 3 rows a line, as the default film
                        Case{{640, 300}, {120, 0, 400, 300}}}) {     // not one row a line: the plain fit
    SCOPED_TRACE(std::to_string(c.output.width) + "x" + std::to_string(c.output.height));
    EXPECT_EQ(fitWholeRows(c.output, {320, 240}, 400), c.expected);
  }
}

}  // namespace
}  // namespace velkor
