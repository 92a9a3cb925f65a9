#include "platform/vga/vga_adapter.h"

#include "platform/vga/default_palettes.h"

namespace velkor {

VgaAdapter::VgaAdapter() : picture_(memory_) {
  memory_.text.fill(kBlankTextCell);
  memory_.dac.load(kTextPalette);
}

void VgaAdapter::setMode(std::uint8_t mode, DotTime now) {
  // What is drawn of this frame so far keeps the old contents. Coming from
  // text mode nothing of this frame has been drawn yet, so the monitor shows
  // the new, black screen from the top.
  picture_.beforeModeSet(now);
  memory_.graphicsMode = mode == kGraphicsMode;
  memory_.cursorCell = 0;
  if (memory_.graphicsMode) {
    memory_.graphics.fill(0);
    memory_.dac.load(kGraphicsPalette);
  } else {
    memory_.text.fill(kBlankTextCell);
    memory_.dac.load(kTextPalette);
  }
}

void VgaAdapter::writePort(std::uint16_t port, std::uint8_t value, DotTime now) {
  switch (port) {
    case kDacWriteIndexPort:
      memory_.dac.selectWriteIndex(value);
      break;
    case kDacDataPort:
      if (memory_.dac.nextDataCompletesEntry()) picture_.beforePaletteChange(now);
      memory_.dac.writeData(value);
      break;
    default:
      break;
  }
}

std::uint8_t VgaAdapter::readPort(std::uint16_t port, DotTime now) const {
  if (port == kInputStatusPort) return VideoTiming::statusAt(now);
  return 0xFF;
}

}  // namespace velkor
