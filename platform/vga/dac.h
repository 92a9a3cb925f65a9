// The VGA's digital-to-analogue converter: 256 palette entries of three 6-bit
// components, loaded through the write index (port 3C8h) and the data port
// (3C9h). Components are gathered in a three-byte latch; the entry changes
// only when its blue byte arrives, and the index then moves on, wrapping after
// entry 255. The read-back path (3C7h) and the pixel mask (3C6h) are not
// modelled.
#pragma once

#include <array>
#include <cstdint>

namespace velkor {

struct DacColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

// A 6-bit component as the 8-bit value a monitor capture shows.
constexpr std::uint8_t expandComponent(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// 0x00RRGGBB
constexpr std::uint32_t toRgb(const DacColour& c) {
  return std::uint32_t{expandComponent(c.red)} << 16 | std::uint32_t{expandComponent(c.green)} << 8 |
         expandComponent(c.blue);
}

class Dac {
 public:
  Dac();

  void selectWriteIndex(std::uint8_t index);
  // True when the next data byte is a blue one, i.e. it will change an entry.
  bool nextDataCompletesEntry() const { return latched_ == 2; }
  void writeData(std::uint8_t value);

  void load(const std::array<DacColour, 256>& palette);
  const DacColour& entry(std::uint8_t index) const { return entries_[index]; }
  // Entries as 0x00RRGGBB, kept up to date for the picture builder.
  const std::array<std::uint32_t, 256>& rgb() const { return rgb_; }
  std::uint8_t writeIndex() const { return writeIndex_; }

 private:
  std::array<DacColour, 256> entries_{};
  std::array<std::uint32_t, 256> rgb_{};
  std::array<std::uint8_t, 3> latch_{};
  std::uint8_t latched_ = 0;
  std::uint8_t writeIndex_ = 0;
};

}  // namespace velkor
