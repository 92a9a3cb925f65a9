// The intro's own 8 x 8 font for the title lines and the scroller. Each drawn
// glyph is kept below as an 8 x 8 picture, '#' set and '.' clear, written row by
// row as it appears on screen; at compile time the pictures become the stored
// form: glyph c at byte 64 * c, column-major (byte 8 * column + row), 1 = set.
//
// The letters are bold capitals (two-pixel stems, one-pixel bars) filed under
// the lower-case codes, since all texts are written in lower case. Column 7 and
// row 7 stay clear so characters stand one pixel apart; only the comma's tail
// reaches into row 7. Codes without a picture, the space and the upper-case
// letters among them, are blank.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkor {

namespace glyph_art {

// Turns hand-drawn character pictures into a lookup table of pixel bytes, entirely at compile
// time. The pictures are first checked for shape, code range and duplicates, then buildGlyphTable
// turns their rows into columns and GlyphTable keeps the result. A last pass reads that finished
// table back to confirm the spacing between characters, which is why the inner namespace is closed
// before GlyphTable and opened again after it. A picture that breaks a rule stops the build. The
// count of 123 covers codes 0 to 122, ending at 'z'.
inline constexpr std::size_t GlyphCount = 123;
inline constexpr std::size_t GlyphSize = 8;
inline constexpr std::size_t GlyphBytes = GlyphSize * GlyphSize;

// Pairs a character code with its drawing. The order of the entries in GlyphPictures has no
// effect, because the code alone decides where a glyph lands in the table.
struct GlyphPicture {
  char code;
  // The eight row literals of an entry join into one string without separators. The view keeps the
  // length, so a forgotten row shows up as 56 characters instead of 64.
  std::string_view pixels;  // 8 rows of 8, top row first
};

// clang-format off
inline constexpr std::array<GlyphPicture, 42> GlyphPictures{{
  {'!', "..##...."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        "........"
        "..##...."
        "........"},
  {'#', ".##.##.."
        ".##.##.."
        "#######."
        ".##.##.."
        "#######."
        ".##.##.."
        ".##.##.."
        "........"},
  {'\'', "..##...."
         "..##...."
         ".##....."
         "........"
         "........"
         "........"
         "........"
         "........"},
  {',', "........"
        "........"
        "........"
        "........"
        "........"
        "..##...."
        "..##...."
        ".##....."},
  {'-', "........"
        "........"
        "........"
        ".#####.."
        "........"
        "........"
        "........"
        "........"},
  {'.', "........"
        "........"
        "........"
        "........"
        "........"
        "..##...."
        "..##...."
        "........"},
  {'0', ".#####.."
        "##...##."
        "##..###."
        "##.#.##."
        "###..##."
        "##...##."
        ".#####.."
        "........"},
  {'1', "..##...."
        ".###...."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        ".####..."
        "........"},
  {'2', ".#####.."
        "##...##."
        ".....##."
        "..####.."
        ".##....."
        "##......"
        "#######."
        "........"},
  {'3', ".#####.."
        "##...##."
        ".....##."
        "..####.."
        ".....##."
        "##...##."
        ".#####.."
        "........"},
  {'4', "...###.."
        "..####.."
        ".##.##.."
        "##..##.."
        "#######."
        "....##.."
        "....##.."
        "........"},
  {'5', "#######."
        "##......"
        "######.."
        ".....##."
        ".....##."
        "##...##."
        ".#####.."
        "........"},
  {'6', ".#####.."
        "##......"
        "##......"
        "######.."
        "##...##."
        "##...##."
        ".#####.."
        "........"},
  {'7', "#######."
        ".....##."
        "....##.."
        "...##..."
        "..##...."
        "..##...."
        "..##...."
        "........"},
  {'8', ".#####.."
        "##...##."
        "##...##."
        ".#####.."
        "##...##."
        "##...##."
        ".#####.."
        "........"},
  {'9', ".#####.."
        "##...##."
        "##...##."
        ".######."
        ".....##."
        ".....##."
        ".#####.."
        "........"},
  {'a', ".#####.."
        "##...##."
        "##...##."
        "#######."
        "##...##."
        "##...##."
        "##...##."
        "........"},
  {'b', "######.."
        "##...##."
        "##...##."
        "######.."
        "##...##."
        "##...##."
        "######.."
        "........"},
  {'c', ".#####.."
        "##...##."
        "##......"
        "##......"
        "##......"
        "##...##."
        ".#####.."
        "........"},
  {'d', "######.."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        "######.."
        "........"},
  {'e', "#######."
        "##......"
        "##......"
        "#####..."
        "##......"
        "##......"
        "#######."
        "........"},
  {'f', "#######."
        "##......"
        "##......"
        "#####..."
        "##......"
        "##......"
        "##......"
        "........"},
  {'g', ".#####.."
        "##...##."
        "##......"
        "##..###."
        "##...##."
        "##...##."
        ".#####.."
        "........"},
  {'h', "##...##."
        "##...##."
        "##...##."
        "#######."
        "##...##."
        "##...##."
        "##...##."
        "........"},
  {'i', ".####..."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        ".####..."
        "........"},
  {'j', ".....##."
        ".....##."
        ".....##."
        ".....##."
        "##...##."
        "##...##."
        ".#####.."
        "........"},
  {'k', "##...##."
        "##..##.."
        "##.##..."
        "####...."
        "##.##..."
        "##..##.."
        "##...##."
        "........"},
  {'l', "##......"
        "##......"
        "##......"
        "##......"
        "##......"
        "##......"
        "#######."
        "........"},
  {'m', "##...##."
        "###.###."
        "#######."
        "##.#.##."
        "##...##."
        "##...##."
        "##...##."
        "........"},
  {'n', "##...##."
        "###..##."
        "####.##."
        "##.####."
        "##..###."
        "##...##."
        "##...##."
        "........"},
  {'o', ".#####.."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        ".#####.."
        "........"},
  {'p', "######.."
        "##...##."
        "##...##."
        "######.."
        "##......"
        "##......"
        "##......"
        "........"},
  {'q', ".#####.."
        "##...##."
        "##...##."
        "##...##."
        "##.#.##."
        "##..##.."
        ".###.##."
        "........"},
  {'r', "######.."
        "##...##."
        "##...##."
        "######.."
        "##.##..."
        "##..##.."
        "##...##."
        "........"},
  {'s', ".#####.."
        "##...##."
        "##......"
        ".#####.."
        ".....##."
        "##...##."
        ".#####.."
        "........"},
  {'t', "######.."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        "..##...."
        "........"},
  {'u', "##...##."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        ".#####.."
        "........"},
  {'v', "##...##."
        "##...##."
        "##...##."
        "##...##."
        "##...##."
        ".##.##.."
        "..###..."
        "........"},
  {'w', "##...##."
        "##...##."
        "##...##."
        "##.#.##."
        "#######."
        "###.###."
        "##...##."
        "........"},
  {'x', "##...##."
        "##...##."
        ".##.##.."
        "..###..."
        ".##.##.."
        "##...##."
        "##...##."
        "........"},
  {'y', "##..##.."
        "##..##.."
        "##..##.."
        ".####..."
        "..##...."
        "..##...."
        "..##...."
        "........"},
  {'z', "#######."
        ".....##."
        "....##.."
        "...##..."
        "..##...."
        ".##....."
        "#######."
        "........"},
}};
// clang-format on

constexpr bool isWellFormed(const GlyphPicture& picture) {
  // Plain char is signed on some platforms, so a negative code is refused before the cast could
  // turn it into a huge index. The upper bound keeps buildGlyphTable inside its array: code 123
  // would start at byte 7872, just past the end.
  if (picture.code < 0 || static_cast<std::size_t>(picture.code) >= GlyphCount) return false;
  // buildGlyphTable reads positions 0 to 63 without testing the length itself, so it depends on
  // this check.
  if (picture.pixels.size() != GlyphBytes) return false;
  // buildGlyphTable takes anything other than '#' as clear, so a mistyped mark would otherwise
  // turn into a missing pixel unnoticed.
  for (char pixel : picture.pixels) {
    if (pixel != '#' && pixel != '.') return false;
  }
  return true;
}

// Runs over the array's declared size of 42, not over the entries written out. If an entry is
// removed without lowering that number, the leftover element has an empty string and fails the
// length test.
constexpr bool allPicturesWellFormed() {
  for (std::size_t i = 0; i < GlyphPictures.size(); ++i) {
    if (!isWellFormed(GlyphPictures[i])) return false;
    // Comparing with earlier entries is enough to meet each pair once. Two pictures for one code
    // would be written to the same 64 bytes, the later replacing the earlier.
    for (std::size_t j = 0; j < i; ++j) {
      if (GlyphPictures[j].code == GlyphPictures[i].code) return false;
    }
  }
  return true;
}

static_assert(allPicturesWellFormed(), "every glyph picture is 8 x 8 of '#' and '.', one per code below 123");

// Visits every picture and swaps rows for columns on the way. For '!' (code 33) the base is 64 *
// 33 = 2112; its pixel in row 0, column 2 is character 2 of the picture and goes to byte 2112 + 8
// * 2 + 0 = 2128, with the rest of that column following up to byte 2135.
constexpr std::array<std::uint8_t, GlyphCount * GlyphBytes> buildGlyphTable() {
  // The braces zero the whole table, which is what leaves codes without a picture blank; the loop
  // below writes drawn glyphs alone.
  std::array<std::uint8_t, GlyphCount * GlyphBytes> table{};
  for (const GlyphPicture& picture : GlyphPictures) {
    const std::size_t base = GlyphBytes * static_cast<std::size_t>(picture.code);
    for (std::size_t row = 0; row < GlyphSize; ++row) {
      for (std::size_t column = 0; column < GlyphSize; ++column) {
        // The two index formulas differ on purpose: the picture is read by row and the table
        // filled by column, so one column of a glyph can be fetched as eight consecutive bytes.
        table[base + GlyphSize * column + row] = picture.pixels[GlyphSize * row + column] == '#' ? 1 : 0;
      }
    }
  }
  return table;
}

}  // namespace glyph_art

// The size written here, 123 * 64 = 7872, must equal GlyphCount * GlyphBytes, or the initialiser
// has a different array type and the build fails. Code that reads the table must keep character
// codes at 122 or below.
inline constexpr std::array<std::uint8_t, 123 * 64> GlyphTable = glyph_art::buildGlyphTable();

namespace glyph_art {

// Looks at eight neighbouring bytes of the stored table, not at the picture, so the conversion is
// tested along with the drawing.
constexpr bool columnClear(std::size_t code, std::size_t column) {
  for (std::size_t row = 0; row < GlyphSize; ++row) {
    if (GlyphTable[GlyphBytes * code + GlyphSize * column + row] != 0) return false;
  }
  return true;
}

// Steps through the glyph eight bytes at a time, one byte per column. For the comma (code 44, base
// 2816) row 7 gives false at byte 2816 + 8 * 1 + 7 = 2831, the first pixel of its tail.
constexpr bool rowClear(std::size_t code, std::size_t row) {
  for (std::size_t column = 0; column < GlyphSize; ++column) {
    if (GlyphTable[GlyphBytes * code + GlyphSize * column + row] != 0) return false;
  }
  return true;
}

// Characters stand one pixel apart: nothing in the last column, and nothing in
// the last row but the comma's tail.
constexpr bool glyphsKeepTheirSpacing() {
  for (std::size_t code = 0; code < GlyphCount; ++code) {
    if (!columnClear(code, GlyphSize - 1)) return false;
    if (code != ',' && !rowClear(code, GlyphSize - 1)) return false;
  }
  return true;
}

// This guards the layout too: were the table stored by rows, the comma's tail would land in column
// 7 and fail the column test.
static_assert(glyphsKeepTheirSpacing(), "column 7 is clear in every glyph, row 7 in every glyph but the comma");

}  // namespace glyph_art

}  // namespace velkor
