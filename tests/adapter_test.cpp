#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "machine_fixture.h"
#include "platform/machine.h"
#include "platform/vga/default_palettes.h"

namespace velkor {
namespace {

using testing::RecordingHost;
using testing::rgb;
using testing::rowDiffers;
using testing::setDacEntry;
using testing::timeAt;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Video memory's first contents: bands of entries of three palette blocks.
constexpr std::uint8_t firstContents(std::uint16_t offset) {
  constexpr std::array<std::uint8_t, 4> kBands{0, 3, 17, 40};
  return kBands[(offset / 320 / 7 + offset % 320 / 80) % kBands.size()];
}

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

// A change a program makes when the beam reaches a place.
struct Change {
  std::uint32_t line = 0;
  std::uint32_t dot = 0;
  enum class Kind { Palette, Video, Mode } kind = Kind::Palette;
  std::uint16_t at = 0;  // entry, offset or mode
  std::uint8_t value = 0;
};

// A program that changes palette entries and video memory at random places
// of the beam, lets lines stand still for frames, puts colours back as they
// were frames before and sets text mode for two frames: the changes of frame
// `number`, in the order the beam meets them.
std::vector<Change> changesOfFrame(std::uint64_t number) {
  std::mt19937 random(static_cast<std::uint32_t>(number));
  // Entries of four palette blocks, in three colours each to come back to,
  // and rows in and around one band.
  constexpr std::array<std::uint8_t, 6> kEntries{0, 1, 3, 17, 40, 255};
  constexpr std::array<std::uint16_t, 6> kRows{0, 20, 21, 22, 100, 199};
  std::vector<Change> changes;
  const auto anywhere = [&] {
    return std::pair{static_cast<std::uint32_t>(random() % 440), static_cast<std::uint32_t>(random() % 800)};
  };
  // Frame 2: mode 13h set again, over the same palette. Frames 4 to 6: a
  // colour shows on part of line 60 only, and then that line stands still as
  // it was before. Frames 14 and 15: an entry of a palette block that row 150
  // did not use comes into it, then changes.
  const bool ownChanges = number == 2 || (number >= 4 && number <= 6) || number == 14 || number == 15;
  if (number == 2) changes.push_back({100, 0, Change::Kind::Mode, VgaAdapter::kGraphicsMode, 0});
  if (number == 4) {
    changes.push_back({0, 0, Change::Kind::Palette, 0, 21});
    changes.push_back({10, 0, Change::Kind::Video, 30 * 320 + 200, 0});
  }
  if (number == 5) {
    changes.push_back({60, 300, Change::Kind::Palette, 0, 42});
    changes.push_back({60, 700, Change::Kind::Palette, 0, 21});
  }
  if (number == 14) changes.push_back({5, 0, Change::Kind::Video, 150 * 320 + 10, 255});
  if (number == 15) changes.push_back({0, 0, Change::Kind::Palette, 255, 42});
  // Some frames change nothing.
  const std::size_t count = number % 4 == 1 || ownChanges ? 0 : random() % 12;
  for (std::size_t i = 0; i < count; ++i) {
    const auto [line, dot] = anywhere();
    if (random() % 2 == 0) {
      changes.push_back({line, dot, Change::Kind::Palette, kEntries[random() % kEntries.size()],
                         static_cast<std::uint8_t>(21 * (random() % 3))});
    } else {
      const auto offset = static_cast<std::uint16_t>(kRows[random() % kRows.size()] * 320 + random() % 320);
      changes.push_back({line, dot, Change::Kind::Video, offset, kEntries[random() % kEntries.size()]});
    }
  }
  if (number == 9) changes.push_back({200, 300, Change::Kind::Mode, VgaAdapter::kTextMode, 0});
  if (number == 11) changes.push_back({50, 100, Change::Kind::Mode, VgaAdapter::kGraphicsMode, 0});
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return std::pair{a.line, a.dot} < std::pair{b.line, b.dot};
  });
  return changes;
}

// Runs that program to the end of frame `last`, handing each frame to
// `onFrame`; `wanted` says whose pictures are built.
void runChangingProgram(std::uint64_t last, const std::function<bool(std::uint64_t)>& wanted,
                        const std::function<void(const Frame&)>& onFrame) {
  RecordingHost host(last);
  host.keep = [](std::uint64_t) { return false; };
  Machine pc(&host);
  host.onFrame = [&](const Frame& frame) {
    onFrame(frame);
    pc.adapter().setPicturesWanted(wanted(frame.number + 1));
  };
  pc.adapter().setPicturesWanted(wanted(1));
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  for (std::uint16_t offset = 0; offset < 64'000; ++offset) pc.pokeVideo(offset, firstContents(offset));
  try {
    for (std::uint64_t number = 1;; ++number) {
      for (const Change& change : changesOfFrame(number)) {
        testing::idleUntil(pc, timeAt(number, change.line, change.dot));
        switch (change.kind) {
          case Change::Kind::Palette:
            setDacEntry(pc, static_cast<std::uint8_t>(change.at), change.value, 63 - change.value, change.value / 2);
            break;
          case Change::Kind::Video:
            pc.pokeVideo(change.at, change.value);
            break;
          case Change::Kind::Mode:
            pc.bios().setVideoMode(static_cast<std::uint8_t>(change.at));
            break;
        }
      }
      testing::idleUntil(pc, timeAt(number + 1, 0, 0));
    }
  } catch (const MachineStop&) {
  }
}

TEST(PictureBuilder, APictureIsWhatTheBeamSawWhateverWasDrawnBefore) {
  constexpr std::uint64_t kLast = 24;
  const auto everyButSome = [](std::uint64_t number) { return number % 5 != 3; };
  std::map<std::uint64_t, std::vector<std::uint32_t>> pictures;
  std::vector<std::uint32_t> built;
  std::uint64_t accounts = 0;
  runChangingProgram(kLast, everyButSome, [&](const Frame& frame) {
    if (frame.pixels.empty()) return;
    if (!frame.rowsChanged.empty()) {
      ++accounts;
      for (std::uint32_t row = 0; row < frame.height; ++row) {
        const bool differs = rowDiffers(frame, built, row);
        ASSERT_EQ(frame.rowsChanged[row] != 0, differs) << "frame " << frame.number << " row " << row;
      }
    }
    built.assign(frame.pixels.begin(), frame.pixels.end());
    pictures[frame.number] = built;
  });
  EXPECT_GT(accounts, kLast / 2);
  // Each picture again, built with nothing drawn before it.
  for (const auto& [number, picture] : pictures) {
    bool seen = false;
    runChangingProgram(
        number, [number](std::uint64_t n) { return n == number; },
        [&](const Frame& frame) {
          if (frame.number != number) return;
          seen = true;
          ASSERT_TRUE(std::equal(picture.begin(), picture.end(), frame.pixels.begin(), frame.pixels.end()))
              << "frame " << number;
        });
    EXPECT_TRUE(seen) << "frame " << number;
  }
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
