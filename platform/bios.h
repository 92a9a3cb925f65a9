// The BIOS services the program calls: INT 10h 00h (set mode), 02h (set
// cursor) and 0Ah (write character), and the keyboard: the INT 09h handler
// that turns make codes into keystrokes in the 15-entry keystroke buffer, and
// INT 16h 00h, which waits for a keystroke and removes it. The handler runs
// only while interrupts are enabled; INT 16h enables them while it waits, as
// the real BIOS does, so keys pressed while the program keeps interrupts off
// show at port 60h only. Shift states, extended keys and the other INT 16h
// functions are not modelled.
#pragma once

#include <array>
#include <cstdint>

namespace velkor {

class Machine;

class Bios {
 public:
  explicit Bios(Machine& machine);

  void setVideoMode(std::uint8_t mode);
  void setCursorPosition(std::uint8_t row, std::uint8_t column, std::uint8_t page);
  void writeCharacter(std::uint8_t code, std::uint8_t colour, std::uint16_t count);

  // INT 16h 00h: scan code in the high byte, character in the low byte.
  std::uint16_t readKey();
  bool keystrokeWaiting() const { return head_ != tail_; }
  // How many keystrokes INT 16h has handed to the program so far.
  std::uint64_t keystrokesTaken() const { return keystrokesTaken_; }

  // INT 09h: the controller has a new byte at port 60h.
  void keyboardInterrupt(std::uint8_t scanCode);

 private:
  static constexpr std::size_t kBufferSlots = 16;  // one slot stays free

  Machine& machine_;
  std::array<std::uint16_t, kBufferSlots> buffer_{};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  std::uint64_t keystrokesTaken_ = 0;
};

// The character a set-1 make code types, unshifted; 0 for keys that type none.
std::uint8_t characterForScanCode(std::uint8_t scanCode);

}  // namespace velkor
