// The VGA adapter in the two modes the program uses: mode 13h (320 x 200,
// one byte per pixel, each pixel row on two scan lines) and text mode 03h
// (80 x 25 cells of 9 x 16 dots). It owns video memory, the DAC and the
// status register; its PictureBuilder makes each frame's picture from them
// as the beam draws it. Every call that the beam can see is handed the time
// it happens. Planar modes, the CRTC, the sequencer, the attribute
// controller's registers and the read path of the DAC are not modelled.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/vga/dac.h"
#include "platform/vga/frame.h"
#include "platform/vga/picture_builder.h"
#include "platform/vga/video_timing.h"

namespace velkor {

class VgaAdapter {
 public:
  static constexpr std::uint8_t kGraphicsMode = 0x13;
  static constexpr std::uint8_t kTextMode = 0x03;
  static constexpr std::uint32_t kWidth = PictureBuilder::kGraphicsWidth;
  static constexpr std::uint32_t kHeight = PictureBuilder::kGraphicsHeight;
  // Mode 13h video memory holds one byte a pixel, row after row.
  static constexpr std::uint16_t kRowBytes = kWidth;
  static constexpr std::uint32_t kScreenBytes = kWidth * kHeight;
  static constexpr std::uint32_t kTextColumns = PictureBuilder::kTextColumns;
  static constexpr std::uint32_t kTextRows = PictureBuilder::kTextRows;
  static constexpr std::uint16_t kBlankTextCell = 0x0720;  // space, light grey on black
  static constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
  static constexpr std::uint16_t kDacDataPort = 0x3C9;
  static constexpr std::uint16_t kInputStatusPort = 0x3DA;

  VgaAdapter();
  VgaAdapter(const VgaAdapter&) = delete;
  VgaAdapter& operator=(const VgaAdapter&) = delete;

  // What the mode-set service programs: 13h clears video memory and loads the
  // default 256-colour palette, 03h clears the text screen and loads the
  // 16-colour text palette. Other modes are taken as 03h.
  void setMode(std::uint8_t mode, DotTime now);
  std::uint8_t mode() const { return memory_.graphicsMode ? kGraphicsMode : kTextMode; }

  void writePort(std::uint16_t port, std::uint8_t value, DotTime now);
  std::uint8_t readPort(std::uint16_t port, DotTime now) const;

  // Mode 13h video memory at A000h.
  void writeVideo(std::uint16_t offset, std::uint8_t value, DotTime now) {
    picture_.beforeVideoWrite(offset, now);
    memory_.graphics[offset] = value;
  }
  // Bytes side by side in one pixel row, written at the same time.
  void writeVideoRow(std::uint16_t offset, std::span<const std::uint8_t> bytes, DotTime now) {
    picture_.beforeVideoWrite(offset, now);
    std::copy(bytes.begin(), bytes.end(), memory_.graphics.begin() + offset);
  }
  std::uint8_t readVideo(std::uint16_t offset) const { return memory_.graphics[offset]; }

  // Text mode cells: character in the low byte, attribute in the high byte.
  // The text picture is drawn whole at the end of its frame.
  void writeText(std::uint16_t cell, std::uint16_t value) { memory_.text[cell] = value; }
  std::uint16_t readText(std::uint16_t cell) const { return memory_.text[cell]; }
  void setTextCursor(std::uint8_t row, std::uint8_t column) {
    memory_.cursorCell = static_cast<std::uint16_t>(row * kTextColumns + column);
  }

  const Dac& dac() const { return memory_.dac; }

  // Whether anyone looks at the frames' pictures, from the next frame on
  // (PictureBuilder::setWanted): nothing the program sees changes.
  void setPicturesWanted(bool wanted) { picture_.setWanted(wanted); }

  // Whether the frames from the next one on come with a record of what the
  // palette did (Frame::dacWrites, paletteLoads, palette); call it between
  // frames (before the first, it takes the first). Nothing the program sees
  // changes.
  void setRecorded(bool recorded) {
    recorded_ = recorded;
    if (!begun_) recording_ = recorded;
  }

  // Called as the last picture line of frame `number` ends, at `end`:
  // finishes its picture and starts the next one.
  Frame completeFrame(std::uint64_t number, DotTime end);

 private:
  // The record of one frame's period.
  struct Record {
    std::vector<DacWrite> writes;
    std::vector<DotTime> loads;
  };

  PictureBuilder::VideoMemory memory_;
  PictureBuilder picture_;
  bool begun_ = false;  // a frame has been completed
  bool recorded_ = false;
  bool recording_ = false;  // the frame being drawn is recorded
  Record record_;           // of the frame being drawn
  Record finished_;         // of the frame handed over last
  std::array<DacColour, 256> finishedPalette_{};
};

}  // namespace velkor
