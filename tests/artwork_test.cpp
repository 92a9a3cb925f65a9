/*
 * Checks the glyph table, the logo bitmap and the scroll text straight from their stored bytes,
 * with nothing drawn on a screen. Small helpers turn a character code or a pixel position into a
 * table index, so the tests share one reading of each layout. The text test leans on the glyph
 * test's helper: a character of the message must be a space or have a glyph with pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "data/glyph_table.h"
#include "data/logo_bitmap.h"
#include "data/scroll_text.h"

namespace velkor {
namespace {

constexpr std::string_view DrawnCharacters = "!#',-.0123456789abcdefghijklmnopqrstuvwxyz";
// Rows 0 to 7 take these values in order and the letters below repeat them every eight rows: row
// 27 gives 27 % 8 = 3, so value 1.
constexpr std::array<std::uint8_t, 8> Bands{2, 3, 3, 1, 1, 3, 3, 2};

// A glyph is 64 bytes, one column of eight after another: 'l' (108), column 2, row 6 is at 6912 +
// 16 + 6 = 6934.
bool glyphPixel(int code, int column, int row) { return GlyphTable[64 * code + 8 * column + row] != 0; }

bool glyphBlank(int code) {
  const auto glyph = GlyphTable.begin() + 64 * code;
  return std::all_of(glyph, glyph + 64, [](std::uint8_t pixel) { return pixel == 0; });
}

std::uint8_t logoPixel(int x, int row) { return LogoBitmap[320 * row + x]; }

TEST(GlyphTable, OnlyTheDrawnCharactersHavePixelsAndAllStandApart) {
  for (int code = 0; code < 123; ++code) {
    SCOPED_TRACE(code);
    const bool drawn = DrawnCharacters.find(static_cast<char>(code)) != std::string_view::npos;
    EXPECT_EQ(glyphBlank(code), !drawn);
    for (int i = 0; i < 8; ++i) {
      EXPECT_FALSE(glyphPixel(code, 7, i)) << "column 7, row " << i;
      // The comma alone may hang down into the bottom row.
      if (code != ',') {
        EXPECT_FALSE(glyphPixel(code, i, 7)) << "row 7, column " << i;
      }
    }
    for (std::uint8_t pixel : std::span(GlyphTable).subspan(64 * code, 64)) EXPECT_LE(pixel, 1);
  }
}

TEST(GlyphTable, DrawnGlyphsAreAllDifferent) {
  for (std::size_t i = 0; i < DrawnCharacters.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const auto a = GlyphTable.begin() + 64 * DrawnCharacters[i];
      const auto b = GlyphTable.begin() + 64 * DrawnCharacters[j];
      EXPECT_FALSE(std::equal(a, a + 64, b)) << DrawnCharacters[i] << " looks like " << DrawnCharacters[j];
    }
  }
}

// The 'l' is a full-height stem at the left with a foot along the bottom, so it
// tells columns from rows: its first eight stored bytes are the stem.
TEST(GlyphTable, StoresGlyphsColumnByColumn) {
  for (int row = 0; row < 7; ++row) EXPECT_TRUE(GlyphTable[64 * 'l' + row]) << "stem row " << row;
  for (int column = 0; column < 7; ++column) EXPECT_TRUE(glyphPixel('l', column, 6)) << "foot column " << column;
  EXPECT_FALSE(glyphPixel('l', 6, 0));
  EXPECT_TRUE(glyphPixel('.', 2, 6));
  EXPECT_FALSE(glyphPixel('.', 2, 0));
}

TEST(LogoBitmap, RuleRowsSpanTheFullWidthInTheirBandIndex) {
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(logoPixel(x, row), Bands[row]) << "x " << x << ", row " << row;
  }
}

TEST(LogoBitmap, LetterStrokesFollowTheBandingOnABlankBackground) {
  int left = 320;
  int right = -1;
  int strokePixels = 0;
  for (int row = 8; row < 32; ++row) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t pixel = logoPixel(x, row);
      if (pixel == 0) continue;
      ASSERT_EQ(pixel, Bands[row % 8]) << "x " << x << ", row " << row;
      left = std::min(left, x);
      right = std::max(right, x);
      ++strokePixels;
    }
  }
  EXPECT_GT(strokePixels, 320 * 24 / 5) << "the word is bold";
  EXPECT_LT(strokePixels, 320 * 24 / 2) << "the background shows around the letters";
  // The margins are left and 319 - right, and an odd pixel may fall on either side. Without
  // strokes both would be 320 and pass, so the count above has to catch an empty picture.
  EXPECT_LE(std::abs(left - (319 - right)), 1) << "the word is centred";
  EXPECT_GT(left, 0);
}

TEST(ScrollText, IsTheInvitationInDrawableCharactersEndingWithTheRestartNotice) {
  EXPECT_EQ(ScrollText.back(), '\0');
  // The view ends at the first NUL, so the length check also shows that none sits inside the
  // message.
  const std::string_view text(ScrollText.data());
  ASSERT_EQ(text.size(), 1486u);
  for (char c : text) {
    SCOPED_TRACE(c);
    // These bounds end the test before a character outside the table is used as an index.
    ASSERT_GE(c, 0);
    ASSERT_LT(c, 123);
    EXPECT_TRUE(c == ' ' || !glyphBlank(c));
  }
  EXPECT_TRUE(text.ends_with("scroller restarting......." + std::string(35, ' ')));
  for (std::string_view name : {"velkor", "dramvik", "murn", "glimmex", "kib", "pluvanics", "1998.07.03-07.05"}) {
    EXPECT_NE(text.find(name), std::string_view::npos) << name;
  }
}

}  // namespace
}  // namespace velkor
