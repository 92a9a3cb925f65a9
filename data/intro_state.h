// The intro's run-time variables and their starting values.
#pragma once

#include <cstdint>

#include "data/intro_data.h"

namespace velkor {

struct IntroState {
  // Scroller and colour cycling.
  std::uint16_t scrollColumn = 0;  // 0..7: the column of the current letter drawn next
  std::uint8_t letterColour = 0;   // 0..19: the cycle entry of the newest letter
  std::uint8_t cyclePhase = 0;     // 0..19: where the cycle window starts
  std::uint16_t scrollIndex = 0;   // the next character of ScrollText
  std::uint16_t glyphCursor = 0;   // byte offset into GlyphTable of the next column
  // Raster bar.
  std::uint16_t rasterStart = 4;  // scan lines skipped before the bar
  std::uint16_t rasterPhase = 0;  // even, 0..254: a byte offset into RasterStartTable
  const RasterColourTable* rasterTable = &RasterTableInFront;
  const RasterColourTable* rasterSpareTable = &RasterTableBehind;
  // Noise screen.
  std::uint8_t noiseState = 12;
};

}  // namespace velkor
