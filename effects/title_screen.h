// The still title picture the bar and the scroller run over.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkor {

class Machine;

// Draws the 40 characters of `text` in GlyphTable's font across the screen,
// cell tops at pixel row `row`. Only the glyphs' set pixels are drawn, in
// `colour`; all others keep what is beneath.
void drawTextLine(Machine& pc, std::string_view text, std::uint16_t row, std::uint8_t colour);

// Clears the screen and draws the logo, the two striped bands and the title lines.
void composeTitleScreen(Machine& pc);

}  // namespace velkor
