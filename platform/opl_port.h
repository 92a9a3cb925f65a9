// The AdLib card's two ports: 388h selects a register of the YM3812, 389h
// writes it. Each data write is passed on, with the time it happened, to the
// listeners attached (a synthesiser, capture writers); with none attached the
// card is absent and writes go nowhere. The port keeps the value last written
// to each register, as the chip holds it. The chip's timers and its status
// flags are not modelled: the status port reads 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace velkor {

// The chip's own output rate: its 14.318 MHz clock divided by 288.
inline constexpr unsigned kOplChipRate = 49'716;

struct OplWrite {
  DotTime time = 0;
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
};

// A melodic channel's note as its registers hold it: the F-number's low
// bits at A0h + channel; key on (bit 5), block (bits 4..2) and the
// F-number's high bits (1, 0) at B0h + channel.
struct OplChannelNote {
  bool keyOn = false;
  std::uint8_t block = 0;
  std::uint16_t fNumber = 0;
};

class OplListener {
 public:
  virtual ~OplListener() = default;
  virtual void oplWrite(const OplWrite& write) = 0;
};

class OplPort {
 public:
  static constexpr std::uint16_t kAddressPort = 0x388;
  static constexpr std::uint16_t kDataPort = 0x389;

  void addListener(OplListener* listener) { listeners_.push_back(listener); }

  void writeAddress(std::uint8_t reg) { selected_ = reg; }
  void writeData(std::uint8_t value, DotTime time) {
    const OplWrite write{time, selected_, value};
    registers_[selected_] = value;
    for (OplListener* listener : listeners_) listener->oplWrite(write);
  }
  std::uint8_t readStatus() const { return 0; }

  // Each register as last written (0 until then).
  const std::array<std::uint8_t, 256>& registers() const { return registers_; }
  // Channel 0..8's note, from those registers.
  OplChannelNote channelNote(unsigned channel) const {
    const std::uint8_t keyBlock = registers_[kKeyOnBlock + channel];
    return {(keyBlock & kKeyOnBit) != 0, static_cast<std::uint8_t>((keyBlock >> 2) & 7),
            static_cast<std::uint16_t>(registers_[kFrequencyLow + channel] | (keyBlock & 3) << 8)};
  }
  static constexpr std::uint8_t kFrequencyLow = 0xA0;
  static constexpr std::uint8_t kKeyOnBlock = 0xB0;
  static constexpr std::uint8_t kKeyOnBit = 0x20;

 private:
  std::uint8_t selected_ = 0;
  std::array<std::uint8_t, 256> registers_{};
  std::vector<OplListener*> listeners_;
};

}  // namespace velkor
