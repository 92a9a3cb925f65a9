#include "platform/vga/vga_adapter.h"

#include <utility>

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
  if (recording_) record_.loads.push_back(now);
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
    case kDacDataPort: {
      if (!memory_.dac.nextDataCompletesEntry()) {
        memory_.dac.writeData(value);
        break;
      }
      picture_.beforePaletteChange(now);
      const std::uint8_t index = memory_.dac.writeIndex();
      memory_.dac.writeData(value);
      if (recording_) record_.writes.push_back({now, index, memory_.dac.entry(index)});
      break;
    }
    default:
      break;
  }
}

Frame VgaAdapter::completeFrame(std::uint64_t number, DotTime end) {
  Frame frame = picture_.completeFrame(number, end);
  frame.mode = mode();
  if (recording_) {
    std::swap(record_, finished_);
    for (std::size_t i = 0; i < finishedPalette_.size(); ++i) {
      finishedPalette_[i] = memory_.dac.entry(static_cast<std::uint8_t>(i));
    }
    frame.dacWrites = finished_.writes;
    frame.paletteLoads = finished_.loads;
    frame.palette = finishedPalette_;
  }
  record_.writes.clear();
  record_.loads.clear();
  recording_ = recorded_;
  begun_ = true;
  return frame;
}

std::uint8_t VgaAdapter::readPort(std::uint16_t port, DotTime now) const {
  if (port == kInputStatusPort) return VideoTiming::statusAt(now);
  return 0xFF;
}

}  // namespace velkor
