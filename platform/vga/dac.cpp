/*
 * Keeps each palette entry in two forms, 6-bit components and 0x00RRGGBB, and updates both
 * together.
 */
#include "platform/vga/dac.h"

namespace velkor {

Dac::Dac() { rgb_.fill(0); }

void Dac::selectWriteIndex(std::uint8_t index) {
  writeIndex_ = index;
  // Drops a half-gathered colour, so the next data byte counts as red.
  latched_ = 0;
}

void Dac::writeData(std::uint8_t value) {
  latch_[latched_++] = value & 0x3F;
  if (latched_ < 3) return;
  latched_ = 0;
  DacColour& colour = entries_[writeIndex_];
  colour = {latch_[0], latch_[1], latch_[2]};
  rgb_[writeIndex_] = toRgb(colour);
  ++writeIndex_;
}

void Dac::load(const std::array<DacColour, 256>& palette) {
  entries_ = palette;
  for (std::size_t i = 0; i < palette.size(); ++i) rgb_[i] = toRgb(palette[i]);
}

}  // namespace velkor
