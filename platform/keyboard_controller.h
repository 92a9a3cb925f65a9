// The keyboard controller's data port (60h) with set-1 scan codes: a key's
// make code when it goes down, the make code plus 80h when it comes up.
// Reading the port gives the most recent byte and takes nothing away. Key
// events come either scheduled ahead at exact times (scripted viewers) or as
// they happen (a live keyboard). The controller raises its interrupt for
// every byte; whether the BIOS gets to see it is the machine's business.
// Typematic repeat, the command port (64h) and LEDs are not modelled.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

#include "platform/clock.h"
#include "platform/set1_scan_codes.h"

namespace velkor {

struct KeyEvent {
  DotTime time = 0;
  std::uint8_t scanCode = 0;  // make code, or make code | kBreakBit
};

class KeyboardController {
 public:
  static constexpr std::uint16_t kDataPort = 0x60;
  static constexpr DotTime kNoEvent = std::numeric_limits<DotTime>::max();

  std::uint8_t readData() const { return data_; }
  void receive(std::uint8_t scanCode) { data_ = scanCode; }

  // Events may be scheduled in any order; events at the same time keep theirs.
  void schedule(const KeyEvent& event);
  DotTime nextEventTime() const { return scheduled_.empty() ? kNoEvent : scheduled_.front().time; }
  // Removes and returns the earliest scheduled event.
  KeyEvent takeNextEvent();

 private:
  std::uint8_t data_ = 0;
  std::deque<KeyEvent> scheduled_;
};

}  // namespace velkor
