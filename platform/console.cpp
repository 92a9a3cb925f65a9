#include "platform/console.h"

#include <array>

#include "adapter_fonts.h"
#include "platform/vga/vga_adapter.h"

namespace velkor {

namespace {

constexpr std::uint8_t kRows = 25;
constexpr std::uint8_t kGraphicsColumns = VgaAdapter::kWidth / 8;

}  // namespace

Console::Console(VgaAdapter& adapter, const VirtualClock& clock) : adapter_(adapter), clock_(clock) {}

void Console::reset() { setCursor(0, 0); }

void Console::setCursor(std::uint8_t row, std::uint8_t column) {
  row_ = row;
  column_ = column;
  adapter_.setTextCursor(row, column);
}

std::uint8_t Console::columns() const {
  return adapter_.mode() == VgaAdapter::kGraphicsMode ? kGraphicsColumns
                                                      : static_cast<std::uint8_t>(VgaAdapter::kTextColumns);
}

void Console::putAt(std::uint16_t cell, std::uint8_t code, std::uint8_t colour) {
  if (cell >= kRows * columns()) return;
  if (adapter_.mode() != VgaAdapter::kGraphicsMode) {
    const std::uint16_t old = adapter_.readText(cell);
    adapter_.writeText(cell, static_cast<std::uint16_t>((old & 0xFF00) | code));
    return;
  }
  const unsigned x0 = (cell % kGraphicsColumns) * 8;
  const unsigned y0 = (cell / kGraphicsColumns) * 8;
  for (unsigned y = 0; y < 8; ++y) {
    const unsigned bits = AdapterFont8x8[code * 8 + y];
    std::array<std::uint8_t, 8> row;
    for (unsigned x = 0; x < 8; ++x) row[x] = bits & (0x80u >> x) ? colour : 0;
    adapter_.writeVideoRow(static_cast<std::uint16_t>((y0 + y) * VgaAdapter::kWidth + x0), row, clock_.now());
  }
}

void Console::writeCharacter(std::uint8_t code, std::uint8_t colour, std::uint16_t count) {
  const auto first = static_cast<std::uint16_t>(row_ * columns() + column_);
  for (std::uint16_t i = 0; i < count; ++i) putAt(static_cast<std::uint16_t>(first + i), code, colour);
}

void Console::teletype(std::uint8_t code) {
  switch (code) {
    case '\r':
      setCursor(row_, 0);
      return;
    case '\n':
      lineFeed();
      return;
    case '\b':
      if (column_ > 0) setCursor(row_, static_cast<std::uint8_t>(column_ - 1));
      return;
    case '\a':
      return;
    default:
      break;
  }
  putAt(static_cast<std::uint16_t>(row_ * columns() + column_), code, kTeletypeColour);
  if (column_ + 1 < columns()) {
    setCursor(row_, static_cast<std::uint8_t>(column_ + 1));
  } else {
    setCursor(row_, 0);
    lineFeed();
  }
}

void Console::lineFeed() {
  if (row_ + 1 < kRows) {
    setCursor(static_cast<std::uint8_t>(row_ + 1), column_);
  } else {
    scrollUp();
  }
}

void Console::scrollUp() {
  if (adapter_.mode() != VgaAdapter::kGraphicsMode) {
    const unsigned width = VgaAdapter::kTextColumns;
    for (unsigned cell = 0; cell < (kRows - 1) * width; ++cell) {
      adapter_.writeText(static_cast<std::uint16_t>(cell), adapter_.readText(static_cast<std::uint16_t>(cell + width)));
    }
    for (unsigned cell = (kRows - 1) * width; cell < kRows * width; ++cell) {
      adapter_.writeText(static_cast<std::uint16_t>(cell), VgaAdapter::kBlankTextCell);
    }
    return;
  }
  const unsigned rowBytes = 8 * VgaAdapter::kWidth;
  const unsigned total = VgaAdapter::kWidth * VgaAdapter::kHeight;
  for (unsigned offset = 0; offset + rowBytes < total; ++offset) {
    adapter_.writeVideo(static_cast<std::uint16_t>(offset),
                        adapter_.readVideo(static_cast<std::uint16_t>(offset + rowBytes)), clock_.now());
  }
  for (unsigned offset = total - rowBytes; offset < total; ++offset) {
    adapter_.writeVideo(static_cast<std::uint16_t>(offset), 0, clock_.now());
  }
}

}  // namespace velkor
