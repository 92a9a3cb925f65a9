// The VGA adapter in the two modes the program uses: mode 13h (320 x 200,
// one byte per pixel, each pixel row on two scan lines) and text mode 03h
// (80 x 25 cells of 9 x 16 dots). It owns video memory, the DAC and the
// status register, and builds each frame's picture as the beam draws it: in
// mode 13h every palette or video-memory change shows from the dot the beam
// has reached when it happens, so a change inside a horizontal blank shows
// from the next scan line on. Text pictures are drawn whole at the end of
// their frame. Planar modes, the CRTC, the sequencer, the attribute
// controller's registers and the read path of the DAC are not modelled.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/dac.h"
#include "platform/frame.h"
#include "platform/video_timing.h"

namespace velkor {

class VgaAdapter {
 public:
  static constexpr std::uint8_t kGraphicsMode = 0x13;
  static constexpr std::uint8_t kTextMode = 0x03;
  static constexpr std::uint32_t kWidth = 320;
  static constexpr std::uint32_t kHeight = 200;
  // Mode 13h video memory holds one byte a pixel, row after row.
  static constexpr std::uint16_t kRowBytes = kWidth;
  static constexpr std::uint32_t kScreenBytes = kWidth * kHeight;
  static constexpr std::uint32_t kTextColumns = 80;
  static constexpr std::uint32_t kTextRows = 25;
  static constexpr std::uint16_t kBlankTextCell = 0x0720;  // space, light grey on black
  static constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
  static constexpr std::uint16_t kDacDataPort = 0x3C9;
  static constexpr std::uint16_t kInputStatusPort = 0x3DA;

  explicit VgaAdapter(const VirtualClock& clock);

  // What the mode-set service programs: 13h clears video memory and loads the
  // default 256-colour palette, 03h clears the text screen and loads the
  // 16-colour text palette. Other modes are taken as 03h.
  void setMode(std::uint8_t mode);
  std::uint8_t mode() const { return mode_; }

  void writePort(std::uint16_t port, std::uint8_t value);
  std::uint8_t readPort(std::uint16_t port) const;

  // Mode 13h video memory at A000h.
  void writeVideo(std::uint16_t offset, std::uint8_t value) {
    catchUp();
    graphics_[offset] = value;
    ++changes_;
  }
  std::uint8_t readVideo(std::uint16_t offset) const { return graphics_[offset]; }

  // Text mode cells: character in the low byte, attribute in the high byte.
  void writeText(std::uint16_t cell, std::uint16_t value) { text_[cell] = value; }
  std::uint16_t readText(std::uint16_t cell) const { return text_[cell]; }
  void setTextCursor(std::uint8_t row, std::uint8_t column) {
    cursorCell_ = static_cast<std::uint16_t>(row * kTextColumns + column);
  }

  const Dac& dac() const { return dac_; }

  // Called as the last picture line of frame `number` ends: finishes its
  // picture and starts the next one.
  Frame completeFrame(std::uint64_t number);

 private:
  void catchUp() {
    if (clock_.now() != drawnUntil_) drawUpTo(clock_.now());
  }
  void drawUpTo(DotTime time);
  void drawSpan(std::uint32_t line, std::uint32_t fromX, std::uint32_t toX);
  void drawTextPicture(std::uint64_t number);

  const VirtualClock& clock_;
  std::uint8_t mode_ = kTextMode;
  Dac dac_;
  std::array<std::uint8_t, 65536> graphics_{};
  std::array<std::uint16_t, kTextColumns * kTextRows> text_{};
  std::uint16_t cursorCell_ = 0;

  std::vector<std::uint32_t> picture_;
  DotTime pictureStart_ = 0;  // time of the first picture dot of the frame being drawn
  DotTime drawnUntil_ = 0;
  std::uint32_t drawnLine_ = 0;
  std::uint32_t drawnX_ = 0;
  // Each pixel row is shown on two scan lines; the second is a copy of the
  // first unless something changed in between.
  std::uint64_t changes_ = 0;
  std::uint32_t lastWholeLine_ = VideoTiming::kPictureLines;
  std::uint64_t changesAtLastWholeLine_ = 0;
};

}  // namespace velkor
