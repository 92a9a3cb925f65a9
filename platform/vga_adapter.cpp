/*
 * Builds one picture a frame from video memory, text cells and the DAC, in step with the clock. In
 * mode 13h each change the beam can see first calls catchUp, which draws with the old contents up
 * to the current dot; completeFrame draws what is left. Text mode is drawn whole in completeFrame.
 * pictureStart_, drawnLine_ and drawnX_ record the progress, so completeFrame has to be called
 * once for each frame.
 */
#include "platform/vga_adapter.h"

#include <algorithm>

#include "adapter_fonts.h"
#include "platform/default_palettes.h"

namespace velkor {

namespace {

constexpr std::uint32_t kTextCellWidth = 9;
constexpr std::uint32_t kTextCellHeight = 16;
constexpr std::uint32_t kTextWidth = VgaAdapter::kTextColumns * kTextCellWidth;

// The adapter repeats the eighth dot into the ninth for the line-drawing codes
// so that frames join up; all others get a blank ninth dot.
constexpr bool extendsIntoNinthDot(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// The text cursor: the underline on cell lines 13 and 14, blinking every 16 frames.
constexpr std::uint32_t kCursorFirstLine = 13;
constexpr std::uint32_t kCursorLastLine = 14;
constexpr std::uint64_t kCursorBlinkFrames = 16;

}  // namespace

// The buffer has room for the wider text picture, 720 x 400; mode 13h uses its first 320 x 400
// entries. The clock is held by reference and must outlive the adapter.
VgaAdapter::VgaAdapter(const VirtualClock& clock)
    : clock_(clock), picture_(kTextWidth * VideoTiming::kPictureLines, 0) {
  text_.fill(kBlankTextCell);
  dac_.load(kTextPalette);
}

void VgaAdapter::setMode(std::uint8_t mode) {
  // What is drawn of this frame so far keeps the old contents. Coming from
  // text mode nothing of this frame has been drawn yet, so the monitor shows
  // the new, black screen from the top.
  catchUp();
  // This has to follow catchUp, which draws nothing once mode_ is text.
  mode_ = mode == kGraphicsMode ? kGraphicsMode : kTextMode;
  cursorCell_ = 0;
  ++changes_;
  if (mode_ == kGraphicsMode) {
    graphics_.fill(0);
    dac_.load(kGraphicsPalette);
  } else {
    text_.fill(kBlankTextCell);
    dac_.load(kTextPalette);
  }
}

void VgaAdapter::writePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kDacWriteIndexPort:
      dac_.selectWriteIndex(value);
      break;
    case kDacDataPort:
      // Only the byte that completes an entry changes a shown colour, so the picture is brought up
      // to the beam just before that one.
      if (dac_.nextDataCompletesEntry()) {
        catchUp();
        ++changes_;
      }
      dac_.writeData(value);
      break;
    default:
      break;
  }
}

std::uint8_t VgaAdapter::readPort(std::uint16_t port) const {
  if (port == kInputStatusPort) return VideoTiming::statusAt(clock_.now());
  return 0xFF;
}

void VgaAdapter::drawSpan(std::uint32_t line, std::uint32_t fromX, std::uint32_t toX) {
  std::uint32_t* target = &picture_[line * kWidth];
  if (fromX == 0 && toX == kWidth) {
    if ((line & 1) && lastWholeLine_ + 1 == line && changesAtLastWholeLine_ == changes_) {
      std::copy_n(target - kWidth, kWidth, target);
      return;
    }
    lastWholeLine_ = line;
    changesAtLastWholeLine_ = changes_;
  }
  const std::uint8_t* source = &graphics_[(line >> 1) * kWidth];
  const auto& rgb = dac_.rgb();
  for (std::uint32_t x = fromX; x < toX; ++x) target[x] = rgb[source[x]];
}

void VgaAdapter::drawUpTo(DotTime time) {
  drawnUntil_ = time;
  if (mode_ != kGraphicsMode || time <= pictureStart_) return;
  const DotTime sincePicture = time - pictureStart_;
  std::uint32_t line = VideoTiming::kPictureLines;
  std::uint32_t x = 0;
  if (sincePicture < DotTime{VideoTiming::kPictureLines} * VideoTiming::kDotsPerLine) {
    line = static_cast<std::uint32_t>(sincePicture / VideoTiming::kDotsPerLine);
    // At dot 5 pixels 0 to 2 have gone out, at dots 0, 2 and 4, so x is 3; at dot 4 pixel 2 still
    // takes the new contents.
    const auto dot = static_cast<std::uint32_t>(sincePicture % VideoTiming::kDotsPerLine);
    // Pixel x is sent to the monitor at dot 2x.
    x = dot >= VideoTiming::kPictureDots ? kWidth : (dot + 1) / 2;
  }
  // After a change in the horizontal blank drawnX_ is 320, so the first span is empty and that
  // line keeps its old colours.
  while (drawnLine_ < line) {
    drawSpan(drawnLine_, drawnX_, kWidth);
    ++drawnLine_;
    drawnX_ = 0;
  }
  if (line < VideoTiming::kPictureLines && x > drawnX_) {
    drawSpan(line, drawnX_, x);
    drawnX_ = x;
  }
}

void VgaAdapter::drawTextPicture(std::uint64_t number) {
  const auto& rgb = dac_.rgb();
  const bool cursorShown = (number / kCursorBlinkFrames) % 2 == 0;
  for (std::uint32_t line = 0; line < VideoTiming::kPictureLines; ++line) {
    const std::uint32_t row = line / kTextCellHeight;
    const std::uint32_t cellLine = line % kTextCellHeight;
    std::uint32_t* target = &picture_[line * kTextWidth];
    for (std::uint32_t column = 0; column < kTextColumns; ++column) {
      const std::uint16_t cellIndex = static_cast<std::uint16_t>(row * kTextColumns + column);
      const std::uint16_t cell = text_[cellIndex];
      const auto code = static_cast<std::uint8_t>(cell & 0xFF);
      const auto attribute = static_cast<std::uint8_t>(cell >> 8);
      const std::uint32_t foreground = rgb[kTextColourEntries[attribute & 0x0F]];
      const std::uint32_t background = rgb[kTextColourEntries[(attribute >> 4) & 0x07]];
      unsigned bits = AdapterFont8x16[code * kTextCellHeight + cellLine];
      if (cursorShown && cellIndex == cursorCell_ && cellLine >= kCursorFirstLine &&
          cellLine <= kCursorLastLine) {
        bits = 0xFF;
      }
      // Makes nine bits with the leftmost dot at 0x100. For code 0xC4 a row of 0xFF becomes 0x1FE,
      // then 0x1FF.
      bits <<= 1;
      if (extendsIntoNinthDot(code)) bits |= (bits >> 1) & 1;
      for (std::uint32_t dot = 0; dot < kTextCellWidth; ++dot) {
        target[column * kTextCellWidth + dot] = (bits & (0x100u >> dot)) ? foreground : background;
      }
    }
  }
}

Frame VgaAdapter::completeFrame(std::uint64_t number) {
  const DotTime end = pictureStart_ + DotTime{VideoTiming::kPictureLines} * VideoTiming::kDotsPerLine;
  Frame frame{number, kWidth, VideoTiming::kPictureLines, {}, end};
  if (mode_ == kGraphicsMode) {
    drawUpTo(end);
  } else {
    drawTextPicture(number);
    frame.width = kTextWidth;
  }
  // The pixels are a view into picture_, which the next frame overwrites, so they must be used or
  // copied before then.
  frame.pixels = std::span<const std::uint32_t>(picture_.data(), std::size_t{frame.width} * frame.height);
  pictureStart_ += VideoTiming::kDotsPerFrame;
  drawnLine_ = 0;
  drawnX_ = 0;
  return frame;
}

}  // namespace velkor
