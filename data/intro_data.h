// The intro's constant tables: curves, colour ramps, palettes and texts. The
// artwork (font, logo, scroll text) has headers of its own; the song module
// is generated from its score at build time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "data/glyph_table.h"
#include "data/logo_bitmap.h"
#include "data/scroll_text.h"

namespace velkor {

// GlyphTable: 8 columns of 8 bytes per character.
inline constexpr std::size_t kGlyphBytes = 64;

namespace table_rules {

constexpr double kPi = 3.14159265358979323846;

// cos(x) for 0 <= x < 2 pi, by its Taylor series after folding x into [-pi, pi].
constexpr double cosine(double x) {
  if (x > kPi) x -= 2 * kPi;
  double term = 1;
  double sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

constexpr std::uint16_t roundToNearest(double v) { return static_cast<std::uint16_t>(v + 0.5); }

}  // namespace table_rules

// Scan lines from the top of the picture to the raster bar's first shaded
// line: 90 - 74 cos(2 pi i / 128), from 16 at the top of the path to 164.
inline constexpr std::array<std::uint16_t, 128> RasterStartTable = [] {
  std::array<std::uint16_t, 128> table{};
  for (unsigned i = 0; i < table.size(); ++i) {
    table[i] = table_rules::roundToNearest(90 - 74 * table_rules::cosine(2 * table_rules::kPi * i / 128));
  }
  return table;
}();

// One line of the raster bar: red, green, blue of DAC entries 0, 1, 2, 3.
using RasterLine = std::array<std::uint8_t, 12>;
inline constexpr std::size_t kRasterLines = 43;
using RasterColourTable = std::array<RasterLine, kRasterLines>;

namespace table_rules {

struct Shade {
  std::uint8_t red, green, blue;
};

inline constexpr Shade kBlack{0, 0, 0};
inline constexpr Shade kWhite{63, 63, 63};
inline constexpr Shade kDarkRed{42, 0, 0};
inline constexpr Shade kLightRed{63, 21, 21};
inline constexpr Shade kDarkGreen{0, 42, 0};
inline constexpr Shade kLightGreen{21, 63, 21};

// The bar's shade on each of its 42 lines, the same read from either end.
constexpr Shade barShade(std::size_t line) {
  struct Run {
    std::size_t lastLine;
    Shade shade;
  };
  // clang-format off
  constexpr std::array<Run, 13> runs = {{
      {3, kDarkGreen}, {5, kLightGreen}, {7, kDarkGreen}, {13, kLightGreen}, {15, kWhite},
      {17, kLightGreen}, {23, kWhite}, {25, kLightGreen}, {27, kWhite}, {33, kLightGreen},
      {35, kDarkGreen}, {37, kLightGreen}, {41, kDarkGreen},
  }};
  // clang-format on
  for (const Run& run : runs) {
    if (line <= run.lastLine) return run.shade;
  }
  return kBlack;
}

constexpr RasterLine rasterLine(Shade entry0, Shade entry1, Shade entry2, Shade entry3) {
  return {entry0.red, entry0.green, entry0.blue, entry1.red, entry1.green, entry1.blue,
          entry2.red, entry2.green, entry2.blue, entry3.red, entry3.green, entry3.blue};
}

// Line 42 of both tables puts entries 0..3 back: black, white, dark and light red.
constexpr RasterLine kRestoreLine = rasterLine(kBlack, kWhite, kDarkRed, kLightRed);

}  // namespace table_rules

// Behind the logo: only the background (entry 0) takes the shade.
inline constexpr RasterColourTable RasterTableBehind = [] {
  using namespace table_rules;
  RasterColourTable table{};
  for (std::size_t line = 0; line + 1 < kRasterLines; ++line) {
    table[line] = rasterLine(barShade(line), kWhite, kDarkRed, kLightRed);
  }
  table[kRasterLines - 1] = kRestoreLine;
  return table;
}();

// In front of the logo: all four entries take the shade.
inline constexpr RasterColourTable RasterTableInFront = [] {
  using namespace table_rules;
  RasterColourTable table{};
  for (std::size_t line = 0; line + 1 < kRasterLines; ++line) {
    const Shade shade = barShade(line);
    table[line] = rasterLine(shade, shade, shade, shade);
  }
  table[kRasterLines - 1] = kRestoreLine;
  return table;
}();

// The 256 colours loaded at start, three bytes each. Entries 16..35 are
// recoloured every frame by the scroller and 36..255 are never shown.
inline constexpr std::array<std::uint8_t, 768> StartPalette = [] {
  constexpr std::array<std::array<std::uint8_t, 3>, 16> colours = {{
      {0, 0, 0},     // black
      {63, 63, 63},  // white
      {42, 0, 0},    // red
      {21, 63, 63},  // cyan
      {42, 0, 42},   // purple
      {0, 42, 0},    // green
      {0, 0, 42},    // blue
      {63, 63, 0},   // yellow
      {42, 21, 0},   // orange
      {32, 11, 0},   // brown
      {63, 21, 21},  // light red
      {21, 21, 21},  // dark grey
      {32, 32, 32},  // grey
      {21, 63, 21},  // light green
      {21, 21, 63},  // light blue
      {42, 42, 42},  // light grey
  }};
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t entry = 0; entry < colours.size(); ++entry) {
    for (std::size_t component = 0; component < 3; ++component) {
      palette[entry * 3 + component] = colours[entry][component];
    }
  }
  return palette;
}();

// The scroller's grey ramp: white, light grey, grey, dark grey in runs of
// five, repeated; three bytes per colour.
inline constexpr std::size_t kCycleColours = 200;
inline constexpr std::array<std::uint8_t, 3 * kCycleColours> CycleColourTable = [] {
  constexpr std::array<std::uint8_t, 4> greys = {63, 42, 32, 21};
  std::array<std::uint8_t, kCycleColours * 3> table{};
  for (std::size_t k = 0; k < kCycleColours; ++k) {
    const std::uint8_t grey = greys[(k % 20) / 5];
    table[k * 3] = table[k * 3 + 1] = table[k * 3 + 2] = grey;
  }
  return table;
}();

// The title screen's lines, 40 characters each.
inline constexpr std::size_t kTitleLineLength = 40;
// clang-format off
inline constexpr std::array<std::string_view, 5> TitleLines = {
    "    ...the home of the real sceners     ",
    "      dramvik vs. murn - the event      ",
    "        held on 1998.07.03-07.05        ",
    "                presents                ",
    "      velkor - quality at its best      ",
};
// clang-format on
static_assert([] {
  for (std::string_view line : TitleLines) {
    if (line.size() != kTitleLineLength) return false;
  }
  return true;
}());

// The closing dialogue and the credit line, as DOS writes them: each ends
// with "$".
inline constexpr std::array<std::string_view, 8> ClosingMessages = {
    "VELKOR'98 TRAINED BY GLIMMEX\r\n\r\n$",
    "UNLIMITED ENTRANCE FEE  ? $",
    "NO\r\n$",
    "UNLIMITED VOTING SHEETS ? $",
    "NO ;)\r\n$",
    "UNLIMITED BEER ?????????? $",
    "YESSSSS!\r\n$",
    "VELKOR'98+++ by glimmex+kib/pluvanics\r\n$",
};

}  // namespace velkor
