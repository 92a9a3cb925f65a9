// The AdLib card's two ports: 388h selects a register of the YM3812, 389h
// writes it. Each data write is passed on, with the time it happened, to the
// listeners attached (a synthesiser, capture writers); with none attached the
// card is absent and writes go nowhere. The chip's timers and its status
// flags are not modelled: the status port reads 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace velkor {

struct OplWrite {
  DotTime time = 0;
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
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
    for (OplListener* listener : listeners_) listener->oplWrite(write);
  }
  std::uint8_t readStatus() const { return 0; }

 private:
  std::uint8_t selected_ = 0;
  std::vector<OplListener*> listeners_;
};

}  // namespace velkor
