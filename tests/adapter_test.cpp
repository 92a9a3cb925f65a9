#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "platform/machine.h"
#include "platform/vga/default_palettes.h"

namespace velkor {
namespace {

using testing::RecordingHost;
using testing::rgb;
using testing::setDacEntry;
using testing::timeAt;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct GraphicsMachine {
  RecordingHost host{1};
  Machine pc{&host};
  GraphicsMachine() {
    pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
    setDacEntry(pc, 0, 0, 0, 0);
  }
  const testing::StoredFrame& finish() {
    try {
      pc.finishFrame();
    } catch (const MachineStop&) {
    }
    return host.frame(1);
  }
  // Selects DAC entry 0 and gives it full red and green; its blue is still to come.
  void startWhiteEntry() {
    pc.out(0x3C8, 0);
    pc.out(0x3C9, 63);
    pc.out(0x3C9, 63);
  }
};

TEST(Dac, AnEntryChangesOnlyWhenItsBlueByteArrives) {
  GraphicsMachine m;
  testing::idleUntil(m.pc, timeAt(1, 100, 700));
  m.startWhiteEntry();
  const auto& frame = m.finish();
  EXPECT_EQ(frame.at(0, 399), kBlack);
  EXPECT_EQ(m.pc.adapter().dac().entry(0), (DacColour{0, 0, 0}));
}

TEST(Dac, StreamsRunsOfEntriesAndWrapsAfterTheLast) {
  Machine pc;
  pc.out(0x3C8, 255);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 7}) pc.out(0x3C9, v);
  EXPECT_EQ(pc.adapter().dac().entry(255), (DacColour{1, 2, 3}));
  EXPECT_EQ(pc.adapter().dac().entry(0), (DacColour{4, 5, 6}));
  EXPECT_EQ(pc.adapter().dac().writeIndex(), 1);
  // Selecting an index starts a new triple.
  pc.out(0x3C8, 7);
  for (std::uint8_t v : {10, 20, 30}) pc.out(0x3C9, v);
  EXPECT_EQ(pc.adapter().dac().entry(7), (DacColour{10, 20, 30}));
}

TEST(PictureBuilder, AChangeInTheHorizontalBlankShowsFromTheNextScanLine) {
  GraphicsMachine m;
  testing::idleUntil(m.pc, timeAt(1, 50, 700));
  setDacEntry(m.pc, 0, 63, 63, 63);
  const auto& frame = m.finish();
  for (std::uint32_t x : {0u, 160u, 319u}) {
    EXPECT_EQ(frame.at(x, 50), kBlack);
    EXPECT_EQ(frame.at(x, 51), kWhite);
    EXPECT_EQ(frame.at(x, 399), kWhite);
  }
}

TEST(PictureBuilder, AChangeMidLineShowsFromTheDotTheBeamHasReached) {
  GraphicsMachine m;
  testing::idleUntil(m.pc, timeAt(1, 60, 0));
  m.startWhiteEntry();
  testing::idleUntil(m.pc, timeAt(1, 60, 200));
  const DotTime blueAt = m.pc.clock().now();
  m.pc.out(0x3C9, 63);
  const auto firstNew = static_cast<std::uint32_t>((blueAt - timeAt(1, 60, 0) + 1) / 2);
  const auto& frame = m.finish();
  EXPECT_EQ(frame.at(firstNew - 1, 60), kBlack);
  EXPECT_EQ(frame.at(firstNew, 60), kWhite);
  EXPECT_EQ(frame.at(319, 59), kBlack);
  EXPECT_EQ(frame.at(0, 61), kWhite);
}

TEST(PictureBuilder, EachPixelRowShowsOnTwoScanLinesAndVideoMemoryChangesWithTheBeam) {
  GraphicsMachine m;
  setDacEntry(m.pc, 5, 63, 63, 63);
  m.pc.pokeVideo(10 * 320 + 7, 5);
  testing::idleUntil(m.pc, timeAt(1, 41, 0));  // the second scan line of pixel row 20
  m.pc.pokeVideo(20 * 320 + 7, 5);
  const auto& frame = m.finish();
  EXPECT_EQ(frame.at(7, 20), kWhite);
  EXPECT_EQ(frame.at(7, 21), kWhite);
  EXPECT_EQ(frame.at(6, 20), kBlack);
  EXPECT_EQ(frame.at(7, 40), kBlack);
  EXPECT_EQ(frame.at(7, 41), kWhite);
  EXPECT_EQ(frame.width, 320u);
  EXPECT_EQ(frame.height, 400u);
}

TEST(PictureBuilder, SixBitComponentsBecomeEightBit) {
  EXPECT_EQ(rgb(63, 42, 21), 0xFFAA55u);
  EXPECT_EQ(rgb(0, 1, 32), 0x000482u);
}

TEST(ModeSet, GraphicsModeClearsMemoryAndLoadsTheDefaultPalette) {
  Machine pc;
  pc.bios().setVideoMode(0x13);
  pc.pokeVideo(1234, 9);
  setDacEntry(pc, 1, 1, 1, 1);
  pc.bios().setVideoMode(0x13);
  EXPECT_EQ(pc.peekVideo(1234), 0);
  const Dac& dac = pc.adapter().dac();
  EXPECT_EQ(dac.entry(0), (DacColour{0, 0, 0}));
  EXPECT_EQ(dac.entry(1), (DacColour{0, 0, 42}));
  EXPECT_EQ(dac.entry(6), (DacColour{42, 21, 0}));
  EXPECT_EQ(dac.entry(15), (DacColour{63, 63, 63}));
  EXPECT_EQ(dac.entry(31), (DacColour{63, 63, 63}));
  EXPECT_EQ(dac.entry(32), (DacColour{0, 0, 63}));  // the colour wheel starts at blue,
  EXPECT_EQ(dac.entry(40), (DacColour{63, 0, 0}));  // passes red
  EXPECT_EQ(dac.entry(48), (DacColour{0, 63, 0}));  // and green
  EXPECT_EQ(dac.entry(255), (DacColour{0, 0, 0}));
}

TEST(ModeSet, TextModeFramesAre720By400) {
  RecordingHost host(1);
  Machine pc(&host);
  pc.bios().setVideoMode(0x03);
  pc.dos().writeString("A$");
  EXPECT_THROW(pc.finishFrame(), MachineStop);
  const auto& frame = host.frame(1);
  EXPECT_EQ(frame.width, 720u);
  EXPECT_EQ(frame.height, 400u);
  std::size_t lit = 0;
  for (std::uint32_t line = 0; line < 16; ++line) {
    for (std::uint32_t x = 0; x < 9; ++x) lit += frame.at(x, line) != kBlack;
  }
  EXPECT_GT(lit, 10u);  // the "A" in the first cell
  EXPECT_EQ(frame.at(100, 200), kBlack);
}

}  // namespace
}  // namespace velkor
