#include "effects/title_screen.h"

#include "data/intro_data.h"
#include "platform/machine.h"

namespace velkor {

namespace {

void fillRow(Machine& pc, std::uint16_t row, std::uint8_t colour) {
  for (std::uint16_t x = 0; x < VgaAdapter::kRowBytes; ++x) {
    pc.pokeVideo(static_cast<std::uint16_t>(row * VgaAdapter::kRowBytes + x), colour);
  }
}

}  // namespace

void drawTextLine(Machine& pc, std::string_view text, std::uint16_t row, std::uint8_t colour) {
  for (std::size_t position = 0; position < kTitleLineLength; ++position) {
    const auto code = static_cast<std::uint8_t>(text[position]);
    const std::size_t glyph = std::size_t{code} * kGlyphBytes;
    const std::size_t x0 = position * 8;
    for (std::size_t column = 0; column < 8; ++column) {
      for (std::size_t glyphRow = 0; glyphRow < 8; ++glyphRow) {
        if (GlyphTable[glyph + column * 8 + glyphRow] != 0) {
          pc.pokeVideo(static_cast<std::uint16_t>((row + glyphRow) * VgaAdapter::kRowBytes + x0 + column), colour);
        }
      }
    }
  }
}

void composeTitleScreen(Machine& pc) {
  for (std::uint32_t offset = 0; offset < VgaAdapter::kScreenBytes; ++offset) {
    pc.pokeVideo(static_cast<std::uint16_t>(offset), 0);
  }
  for (std::uint16_t offset = 0; offset < kLogoRows * VgaAdapter::kRowBytes; ++offset) {
    pc.pokeVideo(static_cast<std::uint16_t>(kLogoTopRow * VgaAdapter::kRowBytes + offset), LogoBitmap[offset]);
  }
  for (const StripedBand& band : kBands) {
    for (std::uint16_t i = 0; i < band.rowColours.size(); ++i) {
      fillRow(pc, static_cast<std::uint16_t>(band.topRow + i), band.rowColours[i]);
    }
  }
  for (const TitlePlacement& placement : kTitlePlacements) {
    drawTextLine(pc, TitleLines[placement.line], placement.topRow, placement.colour);
  }
}

}  // namespace velkor
