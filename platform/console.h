// The BIOS's character output on the adapter (INT 10h functions 02h, 0Ah and
// 0Eh): a cursor, characters written at it, and the teletype that DOS uses,
// in both of the program's modes. In mode 13h characters are the adapter's
// 8 x 8 glyphs in 40 x 25 cells, drawn opaque (set dots in the colour, all
// others 0); in text mode they go to the 80 x 25 character cells and keep the
// cells' attributes. Only display page 0 exists.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace velkor {

class VgaAdapter;

class Console {
 public:
  // The colour the teletype uses in mode 13h: DOS asks for light grey.
  static constexpr std::uint8_t kTeletypeColour = 7;

  // Runs on the machine, so it knows the time its writes reach the adapter at.
  Console(VgaAdapter& adapter, const VirtualClock& clock);

  // A mode set homes the cursor.
  void reset();
  void setCursor(std::uint8_t row, std::uint8_t column);
  std::uint8_t cursorRow() const { return row_; }
  std::uint8_t cursorColumn() const { return column_; }

  // Writes `count` copies of `code` from the cursor on; the cursor stays.
  void writeCharacter(std::uint8_t code, std::uint8_t colour, std::uint16_t count);
  // Writes one character and moves on; CR, LF, BS and BEL act as controls.
  void teletype(std::uint8_t code);

 private:
  std::uint8_t columns() const;
  void putAt(std::uint16_t cell, std::uint8_t code, std::uint8_t colour);
  void lineFeed();
  void scrollUp();

  VgaAdapter& adapter_;
  const VirtualClock& clock_;
  std::uint8_t row_ = 0;
  std::uint8_t column_ = 0;
};

}  // namespace velkor
