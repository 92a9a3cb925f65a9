#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "data/intro_data.h"
#include "data/intro_state.h"

namespace velkor {
namespace {

TEST(RasterStartTable, FollowsTheCosinePath) {
  ASSERT_EQ(RasterStartTable.size(), 128u);
  for (std::size_t i = 0; i < RasterStartTable.size(); ++i) {
    EXPECT_EQ(RasterStartTable[i], std::lround(90 - 74 * std::cos(2 * M_PI * double(i) / 128))) << i;
  }
  const std::map<std::size_t, std::uint16_t> stated = {{0, 16},  {1, 16},   {2, 16},  {3, 17},
                                                       {32, 90}, {64, 164}, {127, 16}};
  for (const auto& [i, value] : stated) EXPECT_EQ(RasterStartTable[i], value) << i;
}

std::array<std::uint8_t, 3> entry(const RasterLine& line, int e) {
  return {line[e * 3], line[e * 3 + 1], line[e * 3 + 2]};
}

TEST(RasterColourTables, ShareTheShadeSequenceAndTheRestoreLine) {
  using Rgb = std::array<std::uint8_t, 3>;
  const Rgb d{0, 42, 0}, l{21, 63, 21}, w{63, 63, 63};
  const Rgb shades[42] = {d, d, d, d, l, l, d, d, l, l, l, l, l, l, w, w, l, l, w, w, w,
                          w, w, w, l, l, w, w, l, l, l, l, l, l, d, d, l, l, d, d, d, d};
  const Rgb white{63, 63, 63}, darkRed{42, 0, 0}, lightRed{63, 21, 21};
  for (int line = 0; line < 42; ++line) {
    EXPECT_EQ(shades[line], shades[41 - line]);
    EXPECT_EQ(entry(RasterTableBehind[line], 0), shades[line]) << line;
    EXPECT_EQ(entry(RasterTableBehind[line], 1), white);
    EXPECT_EQ(entry(RasterTableBehind[line], 2), darkRed);
    EXPECT_EQ(entry(RasterTableBehind[line], 3), lightRed);
    for (int e = 0; e < 4; ++e) EXPECT_EQ(entry(RasterTableInFront[line], e), shades[line]) << line;
  }
  for (const RasterColourTable* table : {&RasterTableBehind, &RasterTableInFront}) {
    ASSERT_EQ(table->size(), 43u);
    EXPECT_EQ(entry((*table)[42], 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(entry((*table)[42], 1), white);
    EXPECT_EQ(entry((*table)[42], 2), darkRed);
    EXPECT_EQ(entry((*table)[42], 3), lightRed);
  }
}

TEST(StartPalette, HoldsTheSixteenNamedColours) {
  const std::uint8_t expected[16][3] = {
      {0, 0, 0},   {63, 63, 63}, {42, 0, 0},   {21, 63, 63}, {42, 0, 42},  {0, 42, 0},   {0, 0, 42},   {63, 63, 0},
      {42, 21, 0}, {32, 11, 0},  {63, 21, 21}, {21, 21, 21}, {32, 32, 32}, {21, 63, 21}, {21, 21, 63}, {42, 42, 42}};
  ASSERT_EQ(StartPalette.size(), 768u);
  for (int e = 0; e < 16; ++e) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(StartPalette[e * 3 + c], expected[e][c]) << e;
  }
  for (std::uint8_t component : StartPalette) EXPECT_LE(component, 63);
}

TEST(CycleColourTable, RepeatsFourGreysInRunsOfFive) {
  ASSERT_EQ(CycleColourTable.size(), 600u);
  const std::uint8_t greys[4] = {63, 42, 32, 21};
  for (std::size_t k = 0; k < 200; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(CycleColourTable[k * 3 + c], greys[(k % 20) / 5]) << k;
  }
  for (std::size_t start : {0u, 19u}) {
    std::map<std::uint8_t, int> counts;
    for (std::size_t k = start; k < start + 20; ++k) ++counts[CycleColourTable[k * 3]];
    EXPECT_EQ(counts, (std::map<std::uint8_t, int>{{21, 5}, {32, 5}, {42, 5}, {63, 5}})) << start;
  }
}

TEST(Texts, TitleLinesAndClosingMessagesAreStoredAsTheProgramShowsThem) {
  for (std::string_view line : TitleLines) {
    EXPECT_EQ(line.size(), 40u);
    for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 123);
  }
  EXPECT_EQ(TitleLines[1], "      dramvik vs. murn - the event      ");
  for (std::string_view text : ClosingMessages) {
    EXPECT_EQ(text.back(), '$');
    EXPECT_EQ(text.find('$'), text.size() - 1);
  }
  for (int question : {1, 3, 5}) EXPECT_EQ(ClosingMessages[question].size(), 26u + 1) << question;
  EXPECT_EQ(ClosingMessages[7], "VELKOR'98+++ by glimmex+kib/pluvanics\r\n$");
}

TEST(IntroState, StartsWithTheGivenValues) {
  const IntroState state;
  EXPECT_EQ(state.scrollColumn, 0);
  EXPECT_EQ(state.letterColour, 0);
  EXPECT_EQ(state.cyclePhase, 0);
  EXPECT_EQ(state.scrollIndex, 0);
  EXPECT_EQ(state.rasterStart, 4);
  EXPECT_EQ(state.rasterPhase, 0);
  EXPECT_EQ(state.rasterTable, &RasterTableInFront);
  EXPECT_EQ(state.rasterSpareTable, &RasterTableBehind);
  EXPECT_EQ(state.noiseState, 12);
}

}  // namespace
}  // namespace velkor
