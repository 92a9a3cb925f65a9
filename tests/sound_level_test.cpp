// What the sound is heard through and brought to: each card's output
// filter, and the one gain that takes a file to a loudness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "app/loudness/loudness_level.h"
#include "app/sound/formats/wav_writer.h"
#include "app/sound/sound_cards.h"
#include "support.h"

namespace velkor {
namespace {

using testing::le16;
using testing::readBytes;
using testing::TempDir;

// `seconds` of a sine of `hz` at `amplitude` on both sides, or on the left alone.
std::vector<std::int16_t> sine(double hz, unsigned rate, double amplitude, double seconds, bool rightToo = true) {
  std::vector<std::int16_t> samples;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  for (std::size_t n = 0; n < frames; ++n) {
    const auto value = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * n / rate)));
    samples.push_back(value);
    samples.push_back(rightToo ? value : 0);
  }
  return samples;
}

// The RMS of the left side from `skip` sample frames on, past the filter's settling.
double leftRms(const std::vector<std::int16_t>& samples, std::size_t skip) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = 2 * skip; i < samples.size(); i += 2, ++count) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(count));
}

double responseDb(SoundCard card, unsigned rate, double hz) {
  std::vector<std::int16_t> samples = sine(hz, rate, 20'000, 0.5);
  const double in = leftRms(samples, rate / 10);
  CardFilter filter(card, rate);
  filter.apply(samples);
  return 20 * std::log10(leftRms(samples, rate / 10) / in);
}

TEST(CardFilter, EachCardIsMinus3DbAtItsCornerAndFlatWellBelowAtEveryRate) {
  for (const SoundCardKind& kind : soundCards()) {
    if (kind.lowPassHz == 0) continue;
    for (const unsigned rate : {44'100u, 48'000u, 49'716u, 96'000u}) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(rate) + " Hz");
      EXPECT_NEAR(responseDb(kind.card, rate, kind.lowPassHz), -3.01, 0.05);
      EXPECT_GT(responseDb(kind.card, rate, kind.lowPassHz / 10.0), -0.05);
      // Past the corner it falls as an RC stage does, and further where the
      // rate's half draws near (the bilinear transform's zero).
      EXPECT_LT(responseDb(kind.card, rate, 1.5 * kind.lowPassHz), -4.5);
    }
  }
}

TEST(CardFilter, CardsWithoutAFilterAndCornersPastHalfTheRateLeaveEverySampleAsItWas) {
  struct Case {
    SoundCard card;
    unsigned rate;
  };
  for (const Case& c : {Case{SoundCard::AdLib, 49'716}, Case{SoundCard::SoundBlaster16, 48'000},
                        Case{SoundCard::SoundBlaster, 22'050}, Case{SoundCard::SoundBlasterPro, 16'000},
                        Case{SoundCard::SoundBlaster, 24'000}}) {
    SCOPED_TRACE(std::string(soundCardKind(c.card).name) + " at " + std::to_string(c.rate) + " Hz");
    const std::vector<std::int16_t> before = sine(5'000, c.rate, 32'767, 0.1);
    std::vector<std::int16_t> after = before;
    CardFilter filter(c.card, c.rate);
    EXPECT_FALSE(filter.active());
    filter.apply(after);
    EXPECT_EQ(after, before);
  }
}

TEST(CardFilter, KeepsTheSidesApartSettlesOnALevelExactlyAndRunsOnAcrossCalls) {
  // A step on the left only: the right stays silent, the left ends at the level.
  std::vector<std::int16_t> step(2 * 48'000, 0);
  for (std::size_t i = 0; i < step.size(); i += 2) step[i] = -12'345;
  std::vector<std::int16_t> whole = step;
  CardFilter(SoundCard::SoundBlasterPro, 48'000).apply(whole);
  EXPECT_EQ(whole[whole.size() - 2], -12'345);
  for (std::size_t i = 1; i < whole.size(); i += 2) ASSERT_EQ(whole[i], 0) << i;
  // Full scale either way never wraps round.
  std::vector<std::int16_t> loud = sine(11'000, 48'000, 32'767, 0.1);
  CardFilter(SoundCard::SoundBlaster, 48'000).apply(loud);
  // In pieces as in one go.
  std::vector<std::int16_t> pieces = sine(3'000, 48'000, 15'000, 0.2, false);
  std::vector<std::int16_t> once = pieces;
  CardFilter(SoundCard::SoundBlaster, 48'000).apply(once);
  CardFilter filter(SoundCard::SoundBlaster, 48'000);
  for (std::size_t at = 0; at < pieces.size(); at += 2 * 701) {
    filter.apply(std::span(pieces).subspan(at, std::min<std::size_t>(2 * 701, pieces.size() - at)));
  }
  EXPECT_EQ(pieces, once);
}

TEST(CardFilter, CardsAreNamedAsTheOptionTakesThem) {
  std::vector<std::string_view> names;
  for (const SoundCardKind& kind : soundCards()) {
    EXPECT_EQ(soundCardNamed(kind.name), kind.card);
    EXPECT_EQ(&soundCardKind(kind.card), &kind);
    names.push_back(kind.name);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"adlib", "sb", "sbpro", "sb16"}));
  EXPECT_EQ(soundCards().front().card, SoundCard::AdLib);
  EXPECT_FALSE(soundCardNamed("gus"));
}

TEST(LoudnessPlan, TakesTheFileToItsTargetUnlessTheTruePeakStopsItShort) {
  struct Case {
    double measured, peak, target;
    double gain;
    bool held;
  };
  for (const Case& c : {
           Case{-19.4, -12.7, -14, 5.4, false},  // the show's sound to a video site's level
           Case{-10, -4, -14, -4, false},        // turned down
           Case{-19, -3, -14, 2, true},          // up to -1 dBTP and no further
           Case{-15, -1, -14, 0, true},          // already at the ceiling
           Case{-12, 0.5, -14, -2, false},       // down past the ceiling
           Case{-12, 0.5, -12, -1.5, true},      // held below the level it has
       }) {
    SCOPED_TRACE(std::to_string(c.measured) + " LUFS, " + std::to_string(c.peak) + " dBTP to " +
                 std::to_string(c.target));
    const LoudnessPlan plan = planLoudness(c.measured, c.peak, c.target);
    EXPECT_NEAR(plan.gainDb, c.gain, 1e-9);
    EXPECT_EQ(plan.peakHeld, c.held);
    EXPECT_NEAR(plan.reachedLufs, c.measured + c.gain, 1e-9);
    EXPECT_FALSE(plan.silent);
  }
  const LoudnessPlan silence = planLoudness(-HUGE_VAL, -HUGE_VAL, -14);
  EXPECT_TRUE(silence.silent);
  EXPECT_EQ(silence.gainDb, 0);
}

// A WAV of `samples` brought to `target`; what the level said on stderr goes to `said`.
std::vector<std::int16_t> levelledWav(const std::vector<std::int16_t>& samples, double target, std::string& said) {
  TempDir dir;
  const auto path = dir / "level.wav";
  ::testing::internal::CaptureStderr();
  {
    WavWriter wav(path, 48'000, {}, std::make_unique<LoudnessLevel>(target, 48'000, "level.wav"));
    for (std::size_t at = 0; at < samples.size(); at += 4'800) {
      wav.append(std::span(samples).subspan(at, std::min<std::size_t>(4'800, samples.size() - at)));
    }
    wav.finish();
    wav.publish();
  }
  said = ::testing::internal::GetCapturedStderr();
  const auto bytes = readBytes(path);
  std::vector<std::int16_t> out;
  for (std::size_t at = 44; at + 2 <= 44 + samples.size() * 2; at += 2) out.push_back(static_cast<std::int16_t>(le16(bytes, at)));
  return out;
}

double loudnessOf(const std::vector<std::int16_t>& samples) {
  LoudnessLevel level(-23, 48'000, "measured");
  level.hear(samples);
  return level.measuredLufs();
}

TEST(LoudnessLevel, AWavIsBroughtToItsTargetWithOneGainOrHeldAtTheTruePeakWithALine) {
  // EBU Tech 3341's first case: a 1 kHz sine at -23 dBFS on both sides
  // measures -23 LUFS.
  const double minus23 = 32'768 * std::pow(10.0, -23.0 / 20);
  const std::vector<std::int16_t> tone = sine(1'000, 48'000, minus23, 20);
  EXPECT_NEAR(loudnessOf(tone), -23, 0.1);
  std::string said;
  const std::vector<std::int16_t> louder = levelledWav(tone, -16, said);
  EXPECT_EQ(said, "");
  EXPECT_NEAR(loudnessOf(louder), -16, 0.1);
  // One gain for all: every sample is the first's ratio.
  EXPECT_NEAR(static_cast<double>(louder[2'000]) / tone[2'000], std::pow(10.0, 7.0 / 20), 0.002);
  // A sine's peak is as loud as it is: -0.5 LUFS would take it past
  // -1 dBTP, so the gain stops there, and says so.
  const std::vector<std::int16_t> held = levelledWav(tone, -0.5, said);
  LoudnessLevel peak(-23, 48'000, "peak");
  peak.hear(held);
  EXPECT_LE(peak.truePeakDbtp(), -1.0 + 0.01);
  EXPECT_GT(peak.truePeakDbtp(), -1.1);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("velkor: level.wav: "), std::string::npos) << said;
  EXPECT_NE(said.find("-1.0 LUFS, short of -0.5 LUFS"), std::string::npos) << said;
  // Silence keeps its level, and says why.
  const std::vector<std::int16_t> quiet(96'000, 0);
  EXPECT_EQ(levelledWav(quiet, -14, said), quiet);
  EXPECT_NE(said.find("too quiet to measure"), std::string::npos) << said;
}

}  // namespace
}  // namespace velkor
