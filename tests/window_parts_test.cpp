#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/audio_device/audio_ring.h"
#include "app/audio_device/drift_resampler.h"
#include "app/cli/command_line.h"
#include "app/front_end/frame_pacer.h"
#include "app/picture/picture_fit.h"
#include "app/picture/picture_scaler.h"
#include "app/front_end/set1_keys.h"
#include "app/front_ends.h"
#include "app/output_table.h"
#include "app/settings_sections.h"
#include "app/window/sdl_screen.h"
#include "platform/vga/video_timing.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

TEST(PictureFit, LetterboxesToTheChosenShape) {
  constexpr PictureSize kMode13h{320, 400};
  constexpr PictureSize kText{720, 400};
  constexpr PictureSize kWindow{960, 720};  // the default window, scale 3
  struct Case {
    PictureSize output;
    PictureSize source;
    PictureAspect aspect;
    bool integerScale;
    PictureRect expected;
  };
  const Case cases[] = {
      {kWindow, kMode13h, PictureAspect::Monitor, false, {0, 0, 960, 720}},
      {kWindow, kText, PictureAspect::Monitor, false, {0, 0, 960, 720}},
      {{1920, 1080}, kMode13h, PictureAspect::Monitor, false, {240, 0, 1440, 1080}},
      {{800, 1000}, kMode13h, PictureAspect::Monitor, false, {0, 200, 800, 600}},
      {{961, 720}, kMode13h, PictureAspect::Monitor, false, {0, 0, 960, 720}},
      {kWindow, kMode13h, PictureAspect::Square, false, {192, 0, 576, 720}},
      {kWindow, kText, PictureAspect::Square, false, {0, 93, 960, 533}},
      {{1000, 800}, kMode13h, PictureAspect::Monitor, true, {20, 40, 960, 720}},
      {{1500, 900}, kText, PictureAspect::Square, true, {30, 50, 1440, 800}},
      {{700, 900}, kMode13h, PictureAspect::Square, true, {30, 50, 640, 800}},
      {{300, 200}, kMode13h, PictureAspect::Monitor, true, {16, 0, 267, 200}},
      {{0, 720}, kMode13h, PictureAspect::Monitor, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitPicture(c.output, unitSize(c.source, c.aspect), c.integerScale), c.expected)
        << c.output.width << "x" << c.output.height << " from " << c.source.width << "x" << c.source.height;
  }
}

// The target drawn as text: the source pixel's digit, '.' for black, '?' for untouched.
std::vector<std::string> drawn(const std::vector<std::uint32_t>& pixels, int width) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < pixels.size(); at += static_cast<std::size_t>(width)) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = pixels[at + static_cast<std::size_t>(x)];
      row += pixel == 0 ? '.' : pixel == 0xEEEEEE ? '?' : static_cast<char>('0' + pixel);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(NearestScaler, EachOutputPixelTakesTheSourcePixelUnderItsCentre) {
  const std::vector<std::uint32_t> source{1, 2, 3, 4, 5, 6};  // 3 x 2
  std::vector<std::uint32_t> pixels(8 * 6, 0xEEEEEE);
  const PixelTarget target{pixels.data(), 8, {8, 6}};
  const PictureRect to{1, 1, 7, 4};
  paintBorders(target, to);
  const std::vector<RowSpan> written = PictureScaler(Scaling::Nearest).scale(source, {3, 2}, target, to);
  EXPECT_EQ(written, (std::vector<RowSpan>{{1, 4}}));
  EXPECT_EQ(drawn(pixels, 8), (std::vector<std::string>{
                                  "........",
                                  ".1122233",
                                  ".1122233",
                                  ".4455566",
                                  ".4455566",
                                  "........",
                              }));
}

TEST(NearestScaler, OnlyTheRowsOfChangedSourceRowsAreWritten) {
  const std::vector<std::uint32_t> source{1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3 x 3
  std::vector<std::uint32_t> pixels(6 * 6, 0xEEEEEE);
  const std::vector<std::uint8_t> changed{1, 0, 1};
  const std::vector<RowSpan> written =
      PictureScaler(Scaling::Nearest).scale(source, {3, 3}, {pixels.data(), 6, {6, 6}}, {0, 0, 6, 6}, changed);
  EXPECT_EQ(written, (std::vector<RowSpan>{{0, 2}, {4, 2}}));
  EXPECT_EQ(drawn(pixels, 6), (std::vector<std::string>{
                                  "112233",
                                  "112233",
                                  "??????",
                                  "??????",
                                  "778899",
                                  "778899",
                              }));
}

TEST(FramePacer, MachineTimeIsWallTimeToTheNanosecond) {
  EXPECT_EQ(wallDuration(kDotClockHz), 1s);
  EXPECT_EQ(wallDuration(VideoTiming::kDotsPerFrame), 14'268'123ns);
  // Ten hours of frames, without overflow or rounding drift.
  EXPECT_EQ(wallDuration(kDotClockHz * 36'000), 36'000s);
}

TEST(FramePacer, FramesAreDueOnTheMachinesScheduleFromTheFirst) {
  FramePacer pacer;
  const WallTime start{1h};
  const DotTime first = VideoTiming::kPictureLines * VideoTiming::kDotsPerLine;
  EXPECT_EQ(pacer.dueTime(first, start), start);
  // A later frame is due one period on, whenever it is asked about.
  const DotTime second = first + VideoTiming::kDotsPerFrame;
  EXPECT_EQ(pacer.dueTime(second, start + 3ms), start + 14'268'123ns);
  // A frame made late is still due at its time: it is caught up, not moved.
  const DotTime later = first + 100 * VideoTiming::kDotsPerFrame;
  EXPECT_EQ(pacer.dueTime(later, start + 1'900ms), start + (wallDuration(later) - wallDuration(first)));
  EXPECT_FALSE(pacer.resynced());
  EXPECT_EQ(pacer.resyncs(), 0u);
}

TEST(FramePacer, AStallOfMoreThanASecondStartsTheScheduleAgain) {
  FramePacer pacer;
  const WallTime start{1h};
  pacer.dueTime(0, start);
  const DotTime next = VideoTiming::kDotsPerFrame;
  const WallTime resumed = start + 5s;
  EXPECT_EQ(pacer.dueTime(next, resumed), resumed);
  EXPECT_TRUE(pacer.resynced());
  EXPECT_EQ(pacer.dueTime(2 * next, resumed), resumed + wallDuration(next));
  EXPECT_FALSE(pacer.resynced());
  EXPECT_EQ(pacer.resyncs(), 1u);
}

// A seek 5 s on, or a frame back: the frame it lands on is due at once, and the ones after it on from there.
TEST(FramePacer, ASeekStartsTheScheduleAgainFromTheFrameItLandsOn) {
  const WallTime start{1h};
  for (const DotTime landing : {DotTime{350} * VideoTiming::kDotsPerFrame, DotTime{0}}) {
    FramePacer pacer;
    pacer.dueTime(VideoTiming::kDotsPerFrame, start);
    pacer.restart();
    const WallTime now = start + 20ms;
    EXPECT_EQ(pacer.dueTime(landing, now), now);
    EXPECT_EQ(pacer.dueTime(landing + VideoTiming::kDotsPerFrame, now), now + 14'268'123ns);
    EXPECT_EQ(pacer.resyncs(), 0u);
  }
}

TEST(FramePacer, OnlyTheNewestFrameIsPresented) {
  const WallTime due{1h};
  EXPECT_TRUE(FramePacer::isNewest(due, due));
  EXPECT_TRUE(FramePacer::isNewest(due, due + 14ms));
  EXPECT_FALSE(FramePacer::isNewest(due, due + 14'268'123ns));
}

TEST(PacingStats, MeasuresTheSpreadOfIntervals) {
  PacingStats stats;
  WallTime at{1h};
  for (const auto interval : {14ms, 15ms, 14ms, 19ms}) {
    stats.presented(at);
    at += interval;
  }
  stats.presented(at);
  stats.passedOver();
  EXPECT_EQ(stats.presentedFrames(), 5u);
  EXPECT_EQ(stats.passedOverFrames(), 1u);
  EXPECT_DOUBLE_EQ(stats.meanIntervalMs(), 15.5);
  EXPECT_NEAR(stats.intervalDeviationMs(), 2.0616, 1e-3);
  EXPECT_DOUBLE_EQ(stats.shortestIntervalMs(), 14.0);
  EXPECT_DOUBLE_EQ(stats.longestIntervalMs(), 19.0);
  EXPECT_EQ(stats.offBeatIntervals(), 1u);
}

TEST(PacingStats, LeavesAPauseOut) {
  PacingStats stats;
  WallTime at{1h};
  stats.presented(at);
  at += 14ms;
  stats.presented(at);
  // Three seconds of pause within the next frame's period.
  at += 3s + 14ms;
  stats.paused(3s);
  stats.presented(at);
  EXPECT_DOUBLE_EQ(stats.meanIntervalMs(), 14.0);
  EXPECT_DOUBLE_EQ(stats.longestIntervalMs(), 14.0);
  EXPECT_DOUBLE_EQ(stats.intervalDeviationMs(), 0.0);
}

std::vector<std::int16_t> stereo(std::initializer_list<std::int16_t> left) {
  std::vector<std::int16_t> samples;
  for (std::int16_t value : left) {
    samples.push_back(value);
    samples.push_back(static_cast<std::int16_t>(-value));
  }
  return samples;
}

TEST(AudioRing, PlaysWhatWasPushedInOrder) {
  AudioRing ring(4);
  ring.push(stereo({1, 2, 3}));
  std::vector<std::int16_t> out(4);
  ring.pull(out);
  EXPECT_EQ(out, stereo({1, 2}));
  ring.push(stereo({4, 5}));  // wraps round the end of the ring
  EXPECT_EQ(ring.queuedFrames(), 3u);
  out.assign(6, 0);
  ring.pull(out);
  EXPECT_EQ(out, stereo({3, 4, 5}));
  EXPECT_EQ(ring.underruns(), 0u);
}

TEST(AudioRing, RunningDryPlaysSilenceAndDropsTheLateSamplesUntilTheSoundEnds) {
  AudioRing ring(8);
  ring.push(stereo({1}));
  std::vector<std::int16_t> out(6);
  ring.pull(out);
  EXPECT_EQ(out, stereo({1, 0, 0}));
  EXPECT_EQ(ring.underruns(), 1u);
  // The two frames that came too late are skipped: the sound keeps its time.
  ring.push(stereo({2, 3, 4, 5}));
  out.assign(4, 0);
  ring.pull(out);
  EXPECT_EQ(out, stereo({4, 5}));
  EXPECT_EQ(ring.underruns(), 1u);
  // Past the show's end the ring runs dry with nothing owed, till a restart.
  ring.push(stereo({6}));
  ring.endOfSound();
  out.assign(6, 9);
  ring.pull(out);
  EXPECT_EQ(out, stereo({6, 0, 0}));
  EXPECT_EQ(ring.underruns(), 1u);
  ring.restart(0);
  ring.pull(out);
  EXPECT_EQ(ring.underruns(), 2u);
}

TEST(AudioRing, OverflowAndTrimmingDropFramesAndCountThem) {
  AudioRing ring(3);
  ring.push(stereo({1, 2, 3, 4}));
  EXPECT_EQ(ring.queuedFrames(), 3u);
  EXPECT_EQ(ring.droppedFrames(), 1u);
  ring.trimTo(1);
  std::vector<std::int16_t> out(2);
  ring.pull(out);
  EXPECT_EQ(out, stereo({3}));
  EXPECT_EQ(ring.droppedFrames(), 3u);
  ring.restart(2);
  out.assign(4, 7);
  ring.pull(out);
  EXPECT_EQ(out, stereo({0, 0}));
}

TEST(DriftResampler, AtRatioOneTheStreamPassesLateByOneFrame) {
  DriftResampler resampler;
  std::vector<std::int16_t> out;
  resampler.resample(stereo({10, 20, 30}), 1.0, out);
  resampler.resample(stereo({40, 50}), 1.0, out);
  EXPECT_EQ(out, stereo({0, 10, 20, 30, 40}));
}

TEST(DriftResampler, StretchesBySmallRatiosWithoutBreakingTheWave) {
  for (const double ratio : {0.995, 1.005}) {
    DriftResampler resampler;
    std::vector<std::int16_t> out;
    std::int16_t value = 0;
    for (int block = 0; block < 50; ++block) {
      std::vector<std::int16_t> ramp;
      for (int frame = 0; frame < 480; ++frame, value = static_cast<std::int16_t>(value + 1)) {
        ramp.push_back(value);
        ramp.push_back(value);
      }
      resampler.resample(ramp, ratio, out);
    }
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 24'000 * ratio, 2.0) << ratio;
    // A ramp stays a ramp: every step is about 1 / ratio, across block joints too.
    for (std::size_t at = 4; at < out.size(); at += 2) {
      EXPECT_NEAR(out[at] - out[at - 2], 1.0 / ratio, 1.0) << ratio << " at frame " << at / 2;
    }
  }
}

TEST(SdlKeys, HostKeysBecomeSet1Codes) {
  struct Case {
    SDL_Scancode scancode;
    std::vector<std::uint8_t> press;
    std::vector<std::uint8_t> release;
  };
  const Case cases[] = {
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_0, {0x0B}, {0x8B}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F11, {0x57}, {0xD7}},
      {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
  };
  for (const Case& c : cases) {
    const std::optional<Set1Key> key = set1KeyForUsage(c.scancode);
    ASSERT_TRUE(key) << SDL_GetScancodeName(c.scancode);
    std::vector<std::uint8_t> press;
    std::vector<std::uint8_t> release;
    appendSet1Bytes(*key, false, press);
    appendSet1Bytes(*key, true, release);
    EXPECT_EQ(press, c.press) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(release, c.release) << SDL_GetScancodeName(c.scancode);
  }
  EXPECT_FALSE(set1KeyForUsage(SDL_SCANCODE_PRINTSCREEN));
  EXPECT_FALSE(set1KeyForUsage(SDL_SCANCODE_VOLUMEUP));
}

SDL_DisplayMode mode(int width, int height, int refresh) {
  SDL_DisplayMode m{};
  m.w = width;
  m.h = height;
  m.refresh_rate = refresh;
  return m;
}

TEST(SdlScreen, FullscreenTakesA70HzModeAtTheDesktopsSizeWherePossible) {
  const SDL_DisplayMode desktop = mode(1920, 1080, 60);
  const std::vector<SDL_DisplayMode> modes{mode(1920, 1080, 60), mode(1280, 1024, 70), mode(1920, 1080, 70),
                                           mode(1920, 1080, 75), mode(640, 400, 70)};
  const auto chosen = choose70HzMode(modes, desktop);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->w, 1920);
  EXPECT_EQ(chosen->refresh_rate, 70);

  const std::vector<SDL_DisplayMode> elsewhere{mode(1920, 1080, 60), mode(640, 400, 70), mode(1280, 1024, 70)};
  const auto largest = choose70HzMode(elsewhere, desktop);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->w, 1280);

  const std::vector<SDL_DisplayMode> none{mode(1920, 1080, 60), mode(1920, 1080, 71), mode(1920, 1080, 72)};
  EXPECT_FALSE(choose70HzMode(none, desktop));
}

struct Parsed {
  ShowSettings settings;
  CommandLine commandLine;
};

Parsed parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "velkor");
  Parsed parsed;
  parsed.commandLine = parseCommandLine(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()),
                                        {outputKinds(), frontEndKinds(), settingsSections()}, parsed.settings);
  return parsed;
}

TEST(FrontEnds, EachRowIsPickedByItsFlagAndTheOneWithoutAFlagWhenNoneIsGiven) {
  int unflagged = 0;
  for (const FrontEndKind& kind : frontEndKinds()) {
    SCOPED_TRACE(std::string(kind.name));
    if (kind.flag.empty()) {
      ++unflagged;
      const Parsed none = parse({});
      ASSERT_TRUE(none.commandLine.run);
      EXPECT_EQ(none.commandLine.frontEnd, &kind);
      continue;
    }
    const std::string flag(kind.flag);
    const Parsed picked = parse({flag.c_str(), "--keys", "5:space"});
    ASSERT_TRUE(picked.commandLine.run);
    EXPECT_EQ(picked.commandLine.frontEnd, &kind);
    EXPECT_EQ(picked.settings.run.viewer, kind.viewer);
  }
  EXPECT_EQ(unflagged, 1);
}

TEST(WindowSettings, DefaultsAndChoices) {
  const Parsed defaults = parse({});
  ASSERT_TRUE(defaults.commandLine.run);
  EXPECT_EQ(defaults.settings.window.scale, 3u);
  EXPECT_EQ(defaults.settings.window.aspect, PictureAspect::Monitor);
  EXPECT_FALSE(defaults.settings.window.fullscreen);
  EXPECT_FALSE(defaults.settings.look.integerScale);
  EXPECT_EQ(defaults.settings.look.scaling, Scaling::Sharp);
  EXPECT_EQ(defaults.settings.film.size, (PictureSize{1600, 1200}));

  const Parsed film =
      parse({"--headless", "--record", "a.mp4", "--film-size", "3200x2400", "--integer-scale", "--scaling", "nearest"});
  ASSERT_TRUE(film.commandLine.run);
  EXPECT_EQ(film.settings.film.size, (PictureSize{3200, 2400}));
  EXPECT_TRUE(film.settings.look.integerScale);
  EXPECT_EQ(film.settings.look.scaling, Scaling::Nearest);

  const Parsed chosen = parse({"--scale", "2", "--aspect", "square", "--fullscreen", "--integer-scale"});
  ASSERT_TRUE(chosen.commandLine.run);
  EXPECT_EQ(chosen.settings.window.scale, 2u);
  EXPECT_EQ(chosen.settings.window.aspect, PictureAspect::Square);
  EXPECT_TRUE(chosen.settings.window.fullscreen);
  EXPECT_TRUE(chosen.settings.look.integerScale);
}

TEST(WindowSettings, BadValuesAndHeadlessRunsAreRefused) {
  for (const std::vector<const char*>& arguments :
       std::vector<std::vector<const char*>>{{"--scale", "0"},
                                             {"--scale", "x"},
                                             {"--aspect", "16:9"},
                                             {"--headless", "--aspect", "square"},
                                             {"--headless", "--fullscreen"},
                                             {"--headless", "--stats"},
                                             {"--headless", "--scale", "2", "--record", "a.mp4"},
                                             {"--scaling", "smooth"},
                                             {"--headless", "--scaling", "nearest"},
                                             {"--headless", "--integer-scale"},
                                             {"--film-size", "640x480"},
                                             {"--headless", "--record", "a.mp4", "--film-size", "641x480"},
                                             {"--headless", "--record", "a.mp4", "--film-size", "8194x480"},
                                             {"--headless", "--record", "a.mp4", "--film-size", "640"},
                                             {"--headless", "--record", "a.mp4", "--film-size", "0x10x10"}}) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const Parsed result = parse(arguments);
    const std::string message = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.commandLine.run) << arguments[0] << " " << arguments[1];
    EXPECT_NE(result.commandLine.exitCode, 0) << arguments[0] << " " << arguments[1];
    EXPECT_FALSE(message.empty());
  }
}

}  // namespace
}  // namespace velkor
