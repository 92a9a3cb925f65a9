#include "platform/vga/picture_builder.h"

#include <algorithm>
#include <array>

#include "adapter_fonts.h"
#include "platform/vga/default_palettes.h"

namespace velkor {

namespace {

constexpr std::uint32_t kTextCellWidth = 9;
constexpr std::uint32_t kTextCellHeight = 16;
constexpr std::uint32_t kTextWidth = PictureBuilder::kTextColumns * kTextCellWidth;

// The adapter repeats the eighth dot into the ninth for the line-drawing codes
// so that frames join up; all others get a blank ninth dot.
constexpr bool extendsIntoNinthDot(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// The text cursor: the underline on cell lines 13 and 14, blinking every 16 frames.
constexpr std::uint32_t kCursorFirstLine = 13;
constexpr std::uint32_t kCursorLastLine = 14;
constexpr std::uint64_t kCursorBlinkFrames = 16;

}  // namespace

PictureBuilder::PictureBuilder(const VideoMemory& memory)
    : memory_(memory),
      picture_(kTextWidth * VideoTiming::kPictureLines, 0),
      rowsChanged_(VideoTiming::kPictureLines),
      copiedAbove_(VideoTiming::kPictureLines) {}

void PictureBuilder::drawSpan(std::uint32_t line, std::uint32_t fromX, std::uint32_t toX) {
  std::uint32_t* target = &picture_[line * kGraphicsWidth];
  // Each line is drawn from its start first.
  std::uint8_t& changed = rowsChanged_[line];
  const bool wasCopiedAbove = copiedAbove_[line] != 0;
  if (fromX == 0) changed = copiedAbove_[line] = 0;
  if (fromX == 0 && toX == kGraphicsWidth) {
    if ((line & 1) && lastWholeLine_ + 1 == line && changesAtLastWholeLine_ == changes_) {
      // A copy of the line above in the picture drawn over too, while that
      // line has not changed: this one is as it must be already.
      const bool standsStill = graphicsBuilt_ && wasCopiedAbove && rowsChanged_[line - 1] == 0;
      copiedAbove_[line] = 1;
      const std::uint32_t* above = target - kGraphicsWidth;
      if (!standsStill && !std::equal(above, above + kGraphicsWidth, static_cast<const std::uint32_t*>(target))) {
        changed = 1;
        std::copy_n(above, kGraphicsWidth, target);
      }
      return;
    }
    lastWholeLine_ = line;
    changesAtLastWholeLine_ = changes_;
  }
  const std::uint8_t* source = &memory_.graphics[(line >> 1) * kGraphicsWidth];
  const auto& rgb = memory_.dac.rgb();
  // Drawn aside and compared whole: the picture's line is written only where it changes.
  std::array<std::uint32_t, kGraphicsWidth> drawn;
  const std::uint32_t count = toX - fromX;
  for (std::uint32_t x = 0; x < count; ++x) drawn[x] = rgb[source[fromX + x]];
  if (!std::equal(drawn.begin(), drawn.begin() + count, target + fromX)) {
    changed = 1;
    std::copy_n(drawn.begin(), count, target + fromX);
  }
}

void PictureBuilder::drawUpTo(DotTime time) {
  drawnUntil_ = time;
  if (!memory_.graphicsMode || time <= pictureStart_) return;
  const DotTime sincePicture = time - pictureStart_;
  std::uint32_t line = VideoTiming::kPictureLines;
  std::uint32_t x = 0;
  if (sincePicture < DotTime{VideoTiming::kPictureLines} * VideoTiming::kDotsPerLine) {
    line = static_cast<std::uint32_t>(sincePicture / VideoTiming::kDotsPerLine);
    const auto dot = static_cast<std::uint32_t>(sincePicture % VideoTiming::kDotsPerLine);
    // Pixel x is sent to the monitor at dot 2x.
    x = dot >= VideoTiming::kPictureDots ? kGraphicsWidth : (dot + 1) / 2;
  }
  while (drawnLine_ < line) {
    drawSpan(drawnLine_, drawnX_, kGraphicsWidth);
    ++drawnLine_;
    drawnX_ = 0;
  }
  if (line < VideoTiming::kPictureLines && x > drawnX_) {
    drawSpan(line, drawnX_, x);
    drawnX_ = x;
  }
}

void PictureBuilder::drawTextPicture(std::uint64_t number) {
  const auto& rgb = memory_.dac.rgb();
  const bool cursorShown = (number / kCursorBlinkFrames) % 2 == 0;
  for (std::uint32_t line = 0; line < VideoTiming::kPictureLines; ++line) {
    const std::uint32_t row = line / kTextCellHeight;
    const std::uint32_t cellLine = line % kTextCellHeight;
    std::uint32_t* target = &picture_[line * kTextWidth];
    for (std::uint32_t column = 0; column < kTextColumns; ++column) {
      const std::uint16_t cellIndex = static_cast<std::uint16_t>(row * kTextColumns + column);
      const std::uint16_t cell = memory_.text[cellIndex];
      const auto code = static_cast<std::uint8_t>(cell & 0xFF);
      const auto attribute = static_cast<std::uint8_t>(cell >> 8);
      const std::uint32_t foreground = rgb[kTextColourEntries[attribute & 0x0F]];
      const std::uint32_t background = rgb[kTextColourEntries[(attribute >> 4) & 0x07]];
      unsigned bits = AdapterFont8x16[code * kTextCellHeight + cellLine];
      if (cursorShown && cellIndex == memory_.cursorCell && cellLine >= kCursorFirstLine &&
          cellLine <= kCursorLastLine) {
        bits = 0xFF;
      }
      bits <<= 1;
      if (extendsIntoNinthDot(code)) bits |= (bits >> 1) & 1;
      for (std::uint32_t dot = 0; dot < kTextCellWidth; ++dot) {
        target[column * kTextCellWidth + dot] = (bits & (0x100u >> dot)) ? foreground : background;
      }
    }
  }
}

Frame PictureBuilder::completeFrame(std::uint64_t number, DotTime end) {
  Frame frame{number, memory_.graphicsMode ? kGraphicsWidth : kTextWidth, VideoTiming::kPictureLines, {}, end, {}, 0};
  if (wanted_) {
    if (memory_.graphicsMode) {
      drawUpTo(end);
      if (graphicsBuilt_) {
        frame.rowsChanged = rowsChanged_;
        frame.changedSince = builtNumber_;
      }
    } else {
      drawTextPicture(number);
    }
    frame.pixels = std::span<const std::uint32_t>(picture_.data(), std::size_t{frame.width} * frame.height);
    graphicsBuilt_ = memory_.graphicsMode;
    builtNumber_ = number;
  }
  pictureStart_ += VideoTiming::kDotsPerFrame;
  drawnLine_ = 0;
  drawnX_ = 0;
  return frame;
}

}  // namespace velkor
