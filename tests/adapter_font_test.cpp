// Checks the adapter's built-in glyph sets imported from the console fonts: code page
// 437 order, all 256 glyphs present, and the shapes the BIOS and text mode rely on.

#include "adapter_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct GlyphSet {
  std::string name;
  std::span<const std::uint8_t> data;
  std::size_t rows;

  std::span<const std::uint8_t> glyph(unsigned code) const { return data.subspan(code * rows, rows); }
};

std::ostream& operator<<(std::ostream& out, const GlyphSet& set) { return out << set.name; }

const GlyphSet Set8x8{"8x8", velkor::AdapterFont8x8, 8};
const GlyphSet Set8x16{"8x16", velkor::AdapterFont8x16, 16};

using Art = std::vector<std::string>;

// One string per row, '#' for a set dot and '.' for a clear one, so a failure shows
// the glyph as a picture.
Art artOf(std::span<const std::uint8_t> glyph) {
  Art art;
  for (std::uint8_t row : glyph) {
    std::string line;
    for (int x = 0; x < 8; ++x) line += (row & (0x80 >> x)) ? '#' : '.';
    art.push_back(line);
  }
  return art;
}

int dotCount(std::span<const std::uint8_t> glyph) {
  int count = 0;
  for (std::uint8_t row : glyph) count += std::popcount(row);
  return count;
}

bool allRowsAre(std::span<const std::uint8_t> glyph, std::uint8_t value) {
  return std::all_of(glyph.begin(), glyph.end(), [value](std::uint8_t row) { return row == value; });
}

TEST(AdapterFont, LetterAHasTheClassicShapeInBothSets) {
  const Art letterA8x8{
      "..###...", ".##.##..", "##...##.", "#######.", "##...##.", "##...##.", "##...##.", "........",
  };
  const Art letterA8x16{
      "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
      "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........",
  };
  EXPECT_EQ(artOf(Set8x8.glyph(0x41)), letterA8x8);
  EXPECT_EQ(artOf(Set8x16.glyph(0x41)), letterA8x16);
}

// The 8 x 8 source font is laid out in code page 865, which has o-slash where 437 has
// the cent sign; the cent sign must still be there.
TEST(AdapterFont, CentSignIsCodePage437sNotOSlash) {
  const Art centSign{
      "...##...", "...##...", ".######.", "##......", "##......", ".######.", "...##...", "...##...",
  };
  EXPECT_EQ(artOf(Set8x8.glyph(0x9B)), centSign);
}

TEST(AdapterFont, GuillemetsMirrorEachOtherIn8x8) {
  Art mirrored = artOf(Set8x8.glyph(0xAE));
  for (std::string& line : mirrored) std::reverse(line.begin(), line.end());
  EXPECT_EQ(artOf(Set8x8.glyph(0xAF)), mirrored);
}

class AdapterFontSet : public testing::TestWithParam<GlyphSet> {};

TEST_P(AdapterFontSet, OnlyNullSpaceAndNoBreakSpaceAreBlank) {
  const GlyphSet& set = GetParam();
  for (unsigned code = 0; code < 256; ++code) {
    const bool blank = allRowsAre(set.glyph(code), 0);
    const bool shouldBeBlank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(blank, shouldBeBlank) << "code " << std::hex << code;
  }
}

// Every other glyph is a different character, so no two may be the same picture.
TEST_P(AdapterFontSet, NonBlankGlyphsAreAllDifferent) {
  const GlyphSet& set = GetParam();
  std::set<Art> seen;
  for (unsigned code = 0; code < 256; ++code) {
    if (allRowsAre(set.glyph(code), 0)) continue;
    EXPECT_TRUE(seen.insert(artOf(set.glyph(code))).second) << "code " << std::hex << code << " repeats a glyph";
  }
}

TEST_P(AdapterFontSet, BlockElementsFillTheirPartOfTheCell) {
  const GlyphSet& set = GetParam();
  EXPECT_TRUE(allRowsAre(set.glyph(0xDB), 0xFF)) << "full block";
  EXPECT_TRUE(allRowsAre(set.glyph(0xDD), 0xF0)) << "left half block";
  EXPECT_TRUE(allRowsAre(set.glyph(0xDE), 0x0F)) << "right half block";

  const auto lower = set.glyph(0xDC);
  const auto upper = set.glyph(0xDF);
  EXPECT_EQ(upper.front(), 0xFF);
  EXPECT_EQ(lower.back(), 0xFF);
  for (std::size_t row = 0; row < set.rows; ++row) {
    EXPECT_EQ(lower[row] ^ upper[row], 0xFF) << "upper and lower half blocks do not split row " << row;
    EXPECT_TRUE(lower[row] == 0 || lower[row] == 0xFF) << "row " << row;
  }
}

TEST_P(AdapterFontSet, ShadesGrowDarkerFromLightToDark) {
  const GlyphSet& set = GetParam();
  const int cell = static_cast<int>(set.rows) * 8;
  EXPECT_EQ(dotCount(set.glyph(0xB0)), cell / 4);
  EXPECT_EQ(dotCount(set.glyph(0xB1)), cell / 2);
  EXPECT_EQ(dotCount(set.glyph(0xB2)), cell * 3 / 4);
}

// Box-drawing lines must meet: the cross is exactly the vertical and horizontal lines.
TEST_P(AdapterFontSet, BoxDrawingLinesMeetInTheCross) {
  const GlyphSet& set = GetParam();
  const auto horizontal = set.glyph(0xC4);
  const auto vertical = set.glyph(0xB3);
  const auto cross = set.glyph(0xC5);

  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1);
  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0x00), static_cast<std::ptrdiff_t>(set.rows) - 1);
  EXPECT_NE(vertical.front(), 0);
  EXPECT_TRUE(allRowsAre(vertical, vertical.front()));
  for (std::size_t row = 0; row < set.rows; ++row) {
    EXPECT_EQ(cross[row], horizontal[row] | vertical[row]) << "row " << row;
  }
}

TEST_P(AdapterFontSet, InverseSmileyHasMoreDotsThanSmiley) {
  const GlyphSet& set = GetParam();
  EXPECT_GT(dotCount(set.glyph(0x01)), 0);
  EXPECT_GT(dotCount(set.glyph(0x02)), dotCount(set.glyph(0x01)));
}

INSTANTIATE_TEST_SUITE_P(BothSets, AdapterFontSet, testing::Values(Set8x8, Set8x16),
                         [](const testing::TestParamInfo<GlyphSet>& info) { return "Set" + info.param.name; });

}  // namespace
