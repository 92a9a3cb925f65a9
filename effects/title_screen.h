// The still title picture the bar and the scroller run over.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velkor {

class Machine;

// Where the title picture's parts lie, in pixel rows.
inline constexpr std::uint16_t kLogoTopRow = 32;
inline constexpr std::uint16_t kLogoRows = 32;

struct StripedBand {
  std::uint16_t topRow;
  std::array<std::uint8_t, 9> rowColours;
};

// Red and blue bands, each with a white core, that two title lines are cut into.
inline constexpr std::array<StripedBand, 2> kBands = {{
    {119, {2, 10, 10, 10, 1, 1, 1, 10, 10}},
    {135, {6, 14, 14, 14, 1, 1, 1, 14, 14}},
}};

struct TitlePlacement {
  std::size_t line;  // index into TitleLines
  std::uint16_t topRow;
  std::uint8_t colour;
};

// In drawing order; lines 2 and 3 lie on the bands in black. Each is a row
// of 8 x 8 cells.
inline constexpr std::array<TitlePlacement, 5> kTitlePlacements = {{
    {0, 72, 1},
    {1, 120, 0},
    {2, 136, 0},
    {3, 104, 1},
    {4, 184, 1},
}};
inline constexpr std::uint16_t kTitleLineRows = 8;

// Draws the 40 characters of `text` in GlyphTable's font across the screen,
// cell tops at pixel row `row`. Only the glyphs' set pixels are drawn, in
// `colour`; all others keep what is beneath.
void drawTextLine(Machine& pc, std::string_view text, std::uint16_t row, std::uint8_t colour);

// Clears the screen and draws the logo, the two striped bands and the title lines.
void composeTitleScreen(Machine& pc);

}  // namespace velkor
