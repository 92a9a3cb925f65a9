/*
 * Draws each picture over the last one in a single buffer. In mode 13h drawUpTo turns the beam's
 * time into a line and a pixel and passes what is still undrawn to drawSpan; it runs before a
 * change, while memory still holds what the beam has shown, and once more from completeFrame.
 * changes_ counts the announced changes, and stamps taken from it tell drawSpan when a line may be
 * copied or left alone. Text pictures skip this path and are drawn whole in completeFrame.
 */
#include "platform/vga/picture_builder.h"

#include <algorithm>
#include <array>
#include <bit>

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

// The buffer is sized for text, the larger picture: 720 x 400 pixels, of which mode 13h uses the
// first 320 x 400.
PictureBuilder::PictureBuilder(const VideoMemory& memory)
    : memory_(memory),
      picture_(kTextWidth * VideoTiming::kPictureLines, 0),
      rowsChanged_(VideoTiming::kPictureLines),
      copiedAbove_(VideoTiming::kPictureLines),
      lineSources_(VideoTiming::kPictureLines),
      lineColours_(VideoTiming::kPictureLines) {}

PictureBuilder::Blocks PictureBuilder::blocksOfRow(std::uint32_t row) {
  RowBlocks& known = rowBlocks_[row];
  // A scan sets at least one bit, so 0 can only mean not scanned yet. Otherwise the scan is
  // repeated if the row was written after it; a pixel of 53 sets bit 3.
  if (known.blocks == 0 || known.asOf < rowChangedAt_[row]) {
    const std::uint8_t* source = &memory_.graphics[row * kGraphicsWidth];
    std::uint32_t blocks = 0;
    for (std::uint32_t x = 0; x < kGraphicsWidth; ++x) blocks |= 1u << (source[x] / kBlockEntries);
    known = {static_cast<Blocks>(blocks), changes_};
  }
  return known.blocks;
}

template <typename EachFirstEntry>
void PictureBuilder::forEachBlock(Blocks blocks, EachFirstEntry each) {
  // Clears the lowest set bit each round: 0x000A visits entries 16 and 48.
  for (; blocks != 0; blocks &= static_cast<Blocks>(blocks - 1)) {
    each(static_cast<std::uint32_t>(std::countr_zero(blocks)) * kBlockEntries);
  }
}

bool PictureBuilder::showsSourceAsItIs(std::uint32_t line) const {
  const LineSource& shown = lineSources_[line];
  // A row written as change 7 makes a line noted at 6 stale, but not one noted at 7. A mode set
  // stamps every row, which also rules out lines that a text picture has drawn over.
  if (!shown.known || rowChangedAt_[line >> 1] > shown.changes) return false;
  const std::uint32_t* now = memory_.dac.rgb().data();
  const std::uint32_t* then = lineColours_[line].data();
  std::uint32_t differs = 0;
  // lineColours_ is kept current only in the blocks the line uses, so no others may be compared.
  forEachBlock(shown.blocks, [&](std::uint32_t first) {
    for (std::uint32_t entry = first; entry < first + kBlockEntries; ++entry) differs |= now[entry] ^ then[entry];
  });
  return differs == 0;
}

void PictureBuilder::noteSource(std::uint32_t line, const LineSource& source, const std::uint32_t* colours) {
  lineSources_[line] = source;
  if (!source.known) return;
  std::uint32_t* kept = lineColours_[line].data();
  forEachBlock(source.blocks, [&](std::uint32_t first) { std::copy_n(colours + first, kBlockEntries, kept + first); });
}

void PictureBuilder::drawSpan(std::uint32_t line, std::uint32_t fromX, std::uint32_t toX) {
  std::uint32_t* target = &picture_[line * kGraphicsWidth];
  // Each line is drawn from its start first.
  std::uint8_t& changed = rowsChanged_[line];
  const bool wasCopiedAbove = copiedAbove_[line] != 0;
  if (fromX == 0) changed = copiedAbove_[line] = 0;
  const bool whole = fromX == 0 && toX == kGraphicsWidth;
  if (whole) {
    // An odd line shows the same source row as the even line above, so a copy is right if that
    // line was drawn whole and nothing has changed since.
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
      noteSource(line, lineSources_[line - 1], lineColours_[line - 1].data());
      return;
    }
    lastWholeLine_ = line;
    changesAtLastWholeLine_ = changes_;
  }
  // A span, whole or not, of a line that shows what it would be drawn as is
  // left alone. What a line drawn in parts shows is not noted.
  if (showsSourceAsItIs(line)) return;
  const std::uint8_t* source = &memory_.graphics[(line >> 1) * kGraphicsWidth];
  const auto& rgb = memory_.dac.rgb();
  std::uint32_t differs = 0;
#pragma GCC unroll 4
  for (std::uint32_t x = fromX; x < toX; ++x) {
    const std::uint32_t pixel = rgb[source[x]];
    differs |= pixel ^ target[x];
    target[x] = pixel;
  }
  if (differs != 0) changed = 1;
  if (whole) {
    noteSource(line, {true, changes_, blocksOfRow(line >> 1)}, rgb.data());
  } else {
    lineSources_[line].known = false;
  }
}

void PictureBuilder::drawUpTo(DotTime time) {
  drawnUntil_ = time;
  // completeFrame has already moved pictureStart_ to the next picture, so changes in the vertical
  // blank draw nothing and show from its first line.
  if (!memory_.graphicsMode || time <= pictureStart_) return;
  const DotTime sincePicture = time - pictureStart_;
  std::uint32_t line = VideoTiming::kPictureLines;
  std::uint32_t x = 0;
  if (sincePicture < DotTime{VideoTiming::kPictureLines} * VideoTiming::kDotsPerLine) {
    line = static_cast<std::uint32_t>(sincePicture / VideoTiming::kDotsPerLine);
    // x becomes the count of pixels already sent: at dot 5 it is 3, as pixels 0, 1 and 2 left at
    // dots 0, 2 and 4. A pixel due at this very dot still shows the change.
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
  // Shown in frames 1 to 15, hidden in 16 to 31, shown again from 32.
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
      // Three attribute bits pick the background and bit 7 is ignored: 0x1E gives entry 62 on
      // entry 1.
      const std::uint32_t background = rgb[kTextColourEntries[(attribute >> 4) & 0x07]];
      unsigned bits = AdapterFont8x16[code * kTextCellHeight + cellLine];
      if (cursorShown && cellIndex == memory_.cursorCell && cellLine >= kCursorFirstLine &&
          cellLine <= kCursorLastLine) {
        bits = 0xFF;
      }
      // Makes nine bits, with the leftmost dot in bit 8 and the ninth in bit 0: 0xFF becomes
      // 0x1FE, or 0x1FF for code 0xC4.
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
    // The frame's spans view the builder's own buffers, which later drawing overwrites, so a
    // receiver must copy what it wants to keep.
    frame.pixels = std::span<const std::uint32_t>(picture_.data(), std::size_t{frame.width} * frame.height);
    // Set only after the test above, which asks about the picture built before this one.
    graphicsBuilt_ = memory_.graphicsMode;
    builtNumber_ = number;
  }
  pictureStart_ += VideoTiming::kDotsPerFrame;
  drawnLine_ = 0;
  drawnX_ = 0;
  return frame;
}

}  // namespace velkor
