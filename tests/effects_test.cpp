#include <gtest/gtest.h>

#include <set>

#include "data/intro_state.h"
#include "effects/noise_screen.h"
#include "effects/raster_bar.h"
#include "effects/scroller.h"
#include "effects/title_screen.h"
#include "platform/machine.h"

namespace velkor {
namespace {

TEST(RasterMotion, SwapsTablesOnlyAtTheTopAndBottomOfThePath) {
  IntroState state;
  for (int frame = 1; frame <= 256; ++frame) {
    const RasterColourTable* before = state.rasterTable;
    advanceRasterMotion(state);
    const bool turning = state.rasterPhase == 0 || state.rasterPhase == 128;
    ASSERT_EQ(state.rasterTable != before, turning) << "after frame " << frame;
    ASSERT_NE(state.rasterTable, state.rasterSpareTable) << "after frame " << frame;
    ASSERT_EQ(state.rasterPhase % 2, 0) << "after frame " << frame;
    ASSERT_EQ(state.rasterStart, RasterStartTable[state.rasterPhase / 2]) << "after frame " << frame;
    ASSERT_EQ(state.rasterTable, (frame % 128) < 64 ? &RasterTableInFront : &RasterTableBehind)
        << "for frame " << frame + 1;
  }
  EXPECT_EQ(state.rasterPhase, 0);
  EXPECT_EQ(state.rasterTable, &RasterTableInFront);
}

TEST(Scroller, StateWrapsAndTheTextRestartsWithoutShowingItsEnd) {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  IntroState state;
  constexpr int kTextFrames = 1486 * 8;
  for (int frame = 1; frame <= kTextFrames + 16; ++frame) {
    runScrollerStep(pc, state);
    ASSERT_NE(ScrollText[state.scrollIndex], '\0') << frame;
    ASSERT_LT(state.cyclePhase, 20);
    ASSERT_LT(state.letterColour, 20);
    ASSERT_LT(state.scrollColumn, 8);
    ASSERT_EQ(state.cyclePhase, frame % 20) << frame;
    ASSERT_EQ(state.scrollColumn, frame % 8) << frame;
    if (frame == 1) {
      EXPECT_EQ(state.letterColour, 1);
      EXPECT_EQ(state.scrollIndex, 1);
    }
    if (frame == kTextFrames - 7) {
      EXPECT_EQ(state.scrollIndex, 0) << "the last letter wraps the index";
    }
    if (frame == kTextFrames + 1) {
      EXPECT_EQ(state.glyphCursor, ScrollText[0] * 64 + 8) << "the text starts over with its first letter";
    }
  }
}

TEST(Scroller, UploadsTwentyCycleColoursEveryFrame) {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  IntroState state;
  for (int frame = 1; frame <= 9; ++frame) {
    runScrollerStep(pc, state);
    for (int k = 0; k < 20; ++k) {
      const std::uint8_t grey = CycleColourTable[(state.cyclePhase + k) * 3];
      ASSERT_EQ(pc.adapter().dac().entry(static_cast<std::uint8_t>(16 + k)), (DacColour{grey, grey, grey}))
          << "frame " << frame << " entry " << 16 + k;
    }
    ASSERT_EQ(pc.adapter().dac().writeIndex(), 36) << "frame " << frame;
  }
}

TEST(Scroller, ALetterEntersOverEightFramesAtTheRightEdge) {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  IntroState state;
  for (int frame = 0; frame < 8; ++frame) runScrollerStep(pc, state);
  const auto code = static_cast<std::uint8_t>(ScrollText[0]);
  for (std::uint16_t row = 0; row < 8; ++row) {
    for (std::uint16_t column = 0; column < 8; ++column) {
      const bool set = GlyphTable[code * 64 + column * 8 + row] != 0;
      ASSERT_EQ(pc.peekVideo(static_cast<std::uint16_t>((160 + row) * 320 + 312 + column)), set ? 17 : 0)
          << "row " << row << " column " << column;
    }
    for (std::uint16_t x = 0; x < 312; ++x) {
      ASSERT_EQ(pc.peekVideo(static_cast<std::uint16_t>((160 + row) * 320 + x)), 0) << "row " << row << " x " << x;
    }
  }
}

TEST(NoiseGenerator, StartsAsGivenAndRepeatsEvery141Steps) {
  const std::uint8_t first[] = {185, 36, 191, 165, 31, 125, 21, 251};
  std::uint8_t state = 12;
  for (std::uint8_t expected : first) {
    state = nextNoise(state);
    EXPECT_EQ(state, expected);
  }
  state = 12;
  int period = 0;
  do {
    state = nextNoise(state);
    ++period;
  } while (state != 12);
  EXPECT_EQ(period, 141);
  std::set<std::uint8_t> images;
  for (int v = 0; v < 256; ++v) images.insert(nextNoise(static_cast<std::uint8_t>(v)));
  EXPECT_EQ(images.size(), 256u) << "the step is a permutation";
}

TEST(TitleScreen, DrawsTheLogoBandsAndLinesAndNothingElse) {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  for (std::uint16_t i = 0; i < VgaAdapter::kScreenBytes; ++i) pc.pokeVideo(i, 77);
  composeTitleScreen(pc);
  auto pixel = [&](int x, int row) { return pc.peekVideo(static_cast<std::uint16_t>(row * 320 + x)); };
  for (int row = 0; row < 32; ++row) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, 32 + row), LogoBitmap[row * 320 + x]);
  }
  const std::uint8_t firstBand[] = {2, 10, 10, 10, 1, 1, 1, 10, 10};
  const std::uint8_t secondBand[] = {6, 14, 14, 14, 1, 1, 1, 14, 14};
  std::set<int> drawnRows;
  for (int row = 32; row < 64; ++row) drawnRows.insert(row);
  for (int i = 0; i < 9; ++i) {
    drawnRows.insert(119 + i);
    drawnRows.insert(135 + i);
    // Black text is cut into the bands; elsewhere each row has its colour.
    for (int x = 0; x < 320; ++x) {
      ASSERT_TRUE(pixel(x, 119 + i) == firstBand[i] || pixel(x, 119 + i) == 0) << "row " << 119 + i << " x " << x;
      ASSERT_TRUE(pixel(x, 135 + i) == secondBand[i] || pixel(x, 135 + i) == 0) << "row " << 135 + i << " x " << x;
    }
    EXPECT_EQ(pixel(0, 119 + i), firstBand[i]);
    EXPECT_EQ(pixel(0, 135 + i), secondBand[i]);
  }
  for (int top : {72, 104, 184}) {
    for (int r = 0; r < 8; ++r) drawnRows.insert(top + r);
  }
  for (int row = 0; row < 200; ++row) {
    if (drawnRows.count(row)) continue;
    for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, row), 0) << "row " << row;
  }
}

TEST(DrawTextLine, SetsOnlyTheGlyphsPixelsAndLeavesTheRestAsItWas) {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  for (std::uint16_t i = 0; i < 320 * 8; ++i) pc.pokeVideo(i, 5);
  std::string line(40, ' ');
  line[3] = 'v';
  line[4] = 'A';  // upper case draws blank
  drawTextLine(pc, line, 0, 0);
  int cut = 0;
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t p = pc.peekVideo(static_cast<std::uint16_t>(row * 320 + x));
      const bool glyph = x >= 24 && x < 32 && GlyphTable['v' * 64 + (x - 24) * 8 + row];
      ASSERT_EQ(p, glyph ? 0 : 5) << x << "," << row;
      cut += glyph;
    }
  }
  EXPECT_GT(cut, 5);
}

}  // namespace
}  // namespace velkor
