// The synthesiser model: timed writes become sound at their own sample, with
// every emulator the library ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/sound/opl_synth.h"

namespace velkor {
namespace {

// A plain sine on channel 0, keyed on at `keyOn`; the set-up writes come just before.
std::vector<OplWrite> sineNote(DotTime keyOn) {
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> registers{
      {0x20, 0x01}, {0x40, 0x3F}, {0x60, 0xF0}, {0x80, 0x0F},  // modulator: silent
      {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x0F},  // carrier: loud, instant attack
      {0xC0, 0x01}, {0xA0, 0x41}, {0xB0, 0x32}};               // 440 Hz, key on last
  std::vector<OplWrite> writes;
  DotTime time = keyOn - 16 * (registers.size() - 1);
  for (const auto& [reg, value] : registers) {
    writes.push_back({time, reg, value});
    time += 16;
  }
  return writes;
}

TEST(OplSynth, ConvertsDotClocksToSamples) {
  const OplSynth chipRate;
  EXPECT_EQ(chipRate.sampleAt(0), 0u);
  EXPECT_EQ(chipRate.sampleAt(kDotClockHz), 49'716u);
  EXPECT_EQ(chipRate.sampleAt(359'200), 709u);  // one frame: 709.3 samples
  EXPECT_EQ(chipRate.sampleAt(kDotClockHz * 86'400 * 365), 49'716ull * 86'400 * 365);
  const OplSynth cdRate(OplEmulator::Nuked, 44'100);
  EXPECT_EQ(cdRate.sampleAt(kDotClockHz / 2 - 1), 22'049u);
  EXPECT_EQ(cdRate.sampleAt(kDotClockHz / 2), 22'050u);
}

TEST(OplSynth, EmulatorNamesAreThoseOfAdplay) {
  std::vector<std::string_view> names;
  for (const OplEmulatorKind& kind : oplEmulators()) {
    EXPECT_EQ(oplEmulatorNamed(kind.name), kind.emulator);
    EXPECT_EQ(&oplEmulatorKind(kind.emulator), &kind);
    names.push_back(kind.name);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"nuked", "woody", "ken", "satoh"}));
  EXPECT_FALSE(oplEmulatorNamed("mame"));
}

TEST(OplSynth, EachEmulatorSoundsFromTheSampleOfTheKeyOnOnBothSides) {
  const DotTime keyOn = kDotClockHz / 10;
  for (const OplEmulatorKind& kind : oplEmulators()) {
    SCOPED_TRACE(kind.name);
    OplSynth synth(kind.emulator);
    for (const OplWrite& write : sineNote(keyOn)) synth.oplWrite(write);
    std::vector<std::int16_t> samples;
    synth.renderUntil(keyOn + kDotClockHz / 100, samples);
    const std::size_t first = static_cast<std::size_t>(std::find_if(samples.begin(), samples.end(),
                                                                    [](std::int16_t s) { return std::abs(s) > 64; }) -
                                                       samples.begin()) /
                              2;
    const std::size_t keyOnSample = synth.sampleAt(keyOn);
    EXPECT_GE(first, keyOnSample);
    EXPECT_LE(first, keyOnSample + 4);
    // The OPL2's one output, as loud on both sides.
    double energy[2] = {0, 0};
    for (std::size_t i = 0; i < samples.size(); ++i) energy[i % 2] += double(samples[i]) * samples[i];
    EXPECT_GT(energy[0], 0);
    EXPECT_NEAR(energy[1] / energy[0], 1.0, 0.01);
  }
}

// Several synthesisers at once (a film's, a WAV's, the window's) each sound
// as one alone would, on two threads as well; where the library's emulator
// keeps state for the whole program, the one that cannot share it is refused.
TEST(OplSynth, SynthesisersAtOnceSoundAsEachAloneOrTheOneThatCannotIsRefused) {
  const DotTime keyOn = kDotClockHz / 50;
  const DotTime end = kDotClockHz / 5;
  const auto render = [&](OplSynth& synth) {
    for (const OplWrite& write : sineNote(keyOn)) synth.oplWrite(write);
    std::vector<std::int16_t> samples;
    for (DotTime t = 0; t < end; t += 359'200) synth.renderUntil(std::min(t + 359'200, end), samples);
    return samples;
  };
  struct Case {
    OplEmulator emulator;
    unsigned otherRate;
    bool shared;  // whether the second synthesiser can be made
  };
  const Case cases[] = {
      {OplEmulator::Nuked, 48'000, true},  {OplEmulator::Satoh, 48'000, true}, {OplEmulator::Woody, 49'716, true},
      {OplEmulator::Woody, 48'000, false}, {OplEmulator::Ken, 49'716, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(oplEmulatorName(c.emulator)) + " beside one at " + std::to_string(c.otherRate) + " Hz");
    std::vector<std::int16_t> alone;
    {
      OplSynth synth(c.emulator);
      alone = render(synth);
    }
    OplSynth first(c.emulator);
    if (!c.shared) {
      EXPECT_THROW(OplSynth(c.emulator, c.otherRate), std::runtime_error);
      EXPECT_EQ(render(first), alone);
      continue;
    }
    OplSynth second(c.emulator, c.otherRate);
    std::vector<std::int16_t> beside;
    std::thread other([&] { beside = render(second); });
    EXPECT_EQ(render(first), alone);
    other.join();
    EXPECT_FALSE(beside.empty());
  }
  // Once the first has gone, another rate is free again.
  { OplSynth woody(OplEmulator::Woody, 48'000); }
  EXPECT_NO_THROW(OplSynth(OplEmulator::Woody, 22'050));
}

TEST(OplSynth, RendersTheSameInPiecesAsInOneGo) {
  const DotTime keyOn = kDotClockHz / 50;
  const DotTime end = kDotClockHz / 5;
  OplSynth whole;
  OplSynth pieces;
  for (const OplWrite& write : sineNote(keyOn)) {
    whole.oplWrite(write);
    pieces.oplWrite(write);
  }
  std::vector<std::int16_t> once;
  whole.renderUntil(end, once);
  std::vector<std::int16_t> piecewise;
  for (DotTime t = 0; t <= end; t += 359'200 / 3) pieces.renderUntil(std::min(t, end), piecewise);
  pieces.renderUntil(end, piecewise);
  EXPECT_EQ(once.size(), 2 * whole.sampleAt(end));
  EXPECT_EQ(piecewise, once);
  EXPECT_EQ(pieces.samplesRendered(), whole.sampleAt(end));
}

TEST(OplSynth, LateWritesTakeEffectAtTheNextSample) {
  OplSynth synth;
  std::vector<std::int16_t> samples;
  synth.renderUntil(kDotClockHz / 10, samples);
  for (const OplWrite& write : sineNote(kDotClockHz / 20)) synth.oplWrite(write);
  synth.renderUntil(kDotClockHz / 10 + kDotClockHz / 100, samples);
  const std::size_t silentUpTo = 2 * synth.sampleAt(kDotClockHz / 10);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(silentUpTo),
                          [](std::int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::any_of(samples.begin() + static_cast<std::ptrdiff_t>(silentUpTo), samples.end(),
                          [](std::int16_t s) { return std::abs(s) > 1000; }));
}

TEST(OplSynth, AKeptStateGoesOnAsTheChipWouldInTheChipThatKeptItOrAnother) {
  // Two notes, the second after the state is kept; another chip that has
  // played something else takes the state and must go on exactly as the
  // chip that kept it.
  const DotTime kept = kDotClockHz / 10;
  std::vector<OplWrite> writes = sineNote(kDotClockHz / 100);
  for (OplWrite write : sineNote(kept + kDotClockHz / 50)) {
    write.reg = static_cast<std::uint8_t>(write.reg + 1);  // the next channel's registers
    writes.push_back(write);
  }
  for (const OplEmulatorKind& kind : oplEmulators()) {
    SCOPED_TRACE(std::string(kind.name));
    OplSynth straight(kind.emulator, 48'000);
    std::vector<std::int16_t> expected;
    for (const OplWrite& write : writes) straight.oplWrite(write);
    straight.renderUntil(kept, expected);
    if (!straight.canKeep()) continue;
    const OplSynth::Kept state = straight.keep();
    expected.clear();
    straight.renderUntil(kDotClockHz / 2, expected);

    std::vector<std::int16_t> sound;
    straight.putBack(state);
    straight.renderUntil(kDotClockHz / 2, sound);
    EXPECT_EQ(sound, expected) << "in the chip that kept it";

    OplSynth other(kind.emulator, 48'000);
    for (const OplWrite& write : sineNote(0)) other.oplWrite(write);
    sound.clear();
    other.renderUntil(kept / 2, sound);
    other.dropPending();
    other.putBack(state);
    sound.clear();
    other.renderUntil(kDotClockHz / 2, sound);
    EXPECT_EQ(sound, expected) << "in another";
  }
}

}  // namespace
}  // namespace velkor
