#include "platform/bios.h"

#include <string_view>

#include "platform/machine.h"
#include "platform/set1_scan_codes.h"

namespace velkor {

Bios::Bios(Machine& machine) : machine_(machine) {}

void Bios::setVideoMode(std::uint8_t mode) {
  machine_.adapter().setMode(mode, machine_.clock().now());
  machine_.console().reset();
}

void Bios::setCursorPosition(std::uint8_t row, std::uint8_t column, std::uint8_t page) {
  if (page == 0) machine_.console().setCursor(row, column);
}

void Bios::writeCharacter(std::uint8_t code, std::uint8_t colour, std::uint16_t count) {
  machine_.console().writeCharacter(code, colour, count);
}

std::uint16_t Bios::readKey() {
  const bool wereEnabled = machine_.interruptsEnabled();
  machine_.sti();
  while (!keystrokeWaiting()) machine_.waitForEvent();
  if (!wereEnabled) machine_.cli();
  const std::uint16_t keystroke = buffer_[head_];
  head_ = (head_ + 1) % kBufferSlots;
  ++keystrokesTaken_;
  return keystroke;
}

void Bios::keyboardInterrupt(std::uint8_t scanCode) {
  if (scanCode & kBreakBit) return;  // releases type nothing
  const std::size_t next = (tail_ + 1) % kBufferSlots;
  if (next == head_) return;  // buffer full: the keystroke is lost
  buffer_[tail_] = static_cast<std::uint16_t>(scanCode << 8 | characterForScanCode(scanCode));
  tail_ = next;
}

std::uint8_t characterForScanCode(std::uint8_t scanCode) {
  // Set-1 make codes 00h..39h on a US keyboard, unshifted.
  using namespace std::string_view_literals;
  constexpr std::string_view kCharacters =
      "\0\x1b"
      "1234567890-=\b\t"
      "qwertyuiop[]\r\0"
      "asdfghjkl;'`\0\\"
      "zxcvbnm,./\0*\0 "sv;
  static_assert(kCharacters.size() == set1::kSpace + 1u && kCharacters[set1::kEnter] == '\r');
  return scanCode < kCharacters.size() ? static_cast<std::uint8_t>(kCharacters[scanCode]) : 0;
}

}  // namespace velkor
