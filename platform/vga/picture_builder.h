// The picture of each frame as the monitor shows it, built from what the
// VGA adapter holds as the beam draws it. In mode 13h every pixel row is
// sent as 640 dots on two scan lines, and every change of video memory or the
// palette shows from the dot the beam has reached when it happens, so a change
// inside a horizontal blank shows from the next scan line on. Text pictures
// (80 x 25 cells of 9 x 16 dots) are drawn whole at the end of their frame,
// with the cursor blinking. The builder never knows what time it is: each call
// brings the time the beam has reached.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/vga/dac.h"
#include "platform/vga/frame.h"
#include "platform/vga/video_timing.h"

namespace velkor {

class PictureBuilder {
 public:
  static constexpr std::uint32_t kGraphicsWidth = VideoTiming::kPictureDots / 2;
  static constexpr std::uint32_t kGraphicsHeight = VideoTiming::kPictureLines / 2;
  static constexpr std::uint32_t kTextColumns = 80;
  static constexpr std::uint32_t kTextRows = 25;

  // What the adapter holds that the picture shows.
  struct VideoMemory {
    bool graphicsMode = false;
    std::array<std::uint8_t, 65536> graphics{};                  // mode 13h, one byte a pixel, row after row
    std::array<std::uint16_t, kTextColumns * kTextRows> text{};  // character low, attribute high
    std::uint16_t cursorCell = 0;
    Dac dac;
  };

  // `memory` must outlive the builder.
  explicit PictureBuilder(const VideoMemory& memory);

  // Each draws up to `now` with the memory as it is, before a change that
  // shows on screen: a palette entry, the byte at `offset` of video memory,
  // a mode set (which may change anything).
  void beforePaletteChange(DotTime now) { beforeAnyChange(now); }
  void beforeVideoWrite(std::uint16_t offset, DotTime now) {
    beforeAnyChange(now);
    if (offset < kGraphicsWidth * kGraphicsHeight) rowChangedAt_[offset / kGraphicsWidth] = changes_;
  }
  void beforeModeSet(DotTime now) {
    beforeAnyChange(now);
    rowChangedAt_.fill(changes_);
  }

  // Whether the pictures of the frames from the next one on are built; call
  // it between frames. A frame whose picture nobody wants comes without
  // pixels. A picture depends on nothing but video memory and the palette
  // as the beam passes, so the frames after it are built as if it had been.
  void setWanted(bool wanted) { wanted_ = wanted; }

  // Called as the last picture line of frame `number` ends, at `end`:
  // finishes its picture and starts the next one. A picture of mode 13h
  // comes with the rows that differ from the picture built before it, seen
  // as they are drawn over it.
  Frame completeFrame(std::uint64_t number, DotTime end);

 private:
  // The palette in blocks of this many entries: a line is compared with the
  // colours of the blocks its pixels use.
  static constexpr std::uint32_t kBlockEntries = 16;
  using Blocks = std::uint16_t;  // a bit for each block
  static_assert(sizeof(Blocks) * 8 * kBlockEntries == 256);
  using Colours = std::array<std::uint32_t, 256>;

  // The blocks a source row uses, as of a count of changes; 0 until asked for.
  struct RowBlocks {
    Blocks blocks = 0;
    std::uint64_t asOf = 0;
  };

  // What a line of the picture shows, if known: its source row as it was
  // after `changes` changes, through its colours in the palette blocks
  // `blocks`, which are those the row uses.
  struct LineSource {
    bool known = false;
    std::uint64_t changes = 0;
    Blocks blocks = 0;
  };

  void beforeAnyChange(DotTime now) {
    if (wanted_ && now != drawnUntil_) drawUpTo(now);
    ++changes_;
  }
  void drawUpTo(DotTime time);
  void drawSpan(std::uint32_t line, std::uint32_t fromX, std::uint32_t toX);
  // Calls `each` with the first entry of every block of `blocks`.
  template <typename EachFirstEntry>
  static void forEachBlock(Blocks blocks, EachFirstEntry each);
  bool showsSourceAsItIs(std::uint32_t line) const;
  // Line `line` shows `source` through `colours` (the DAC's entries, or another line's).
  void noteSource(std::uint32_t line, const LineSource& source, const std::uint32_t* colours);
  Blocks blocksOfRow(std::uint32_t row);
  void drawTextPicture(std::uint64_t number);

  const VideoMemory& memory_;
  bool wanted_ = true;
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
  // Of the picture being drawn over the last one built: which rows differ.
  std::vector<std::uint8_t> rowsChanged_;
  std::vector<std::uint8_t> copiedAbove_;  // which lines of the last picture were drawn as the line above
  // A line that shows its source row unchanged through the colours it shows
  // it with already needs no drawing. For each source row: the count of
  // changes as it changed last, and the palette blocks its pixels use. For
  // each line: what it shows.
  std::array<std::uint64_t, kGraphicsHeight> rowChangedAt_{};
  std::array<RowBlocks, kGraphicsHeight> rowBlocks_{};
  std::vector<LineSource> lineSources_;
  std::vector<Colours> lineColours_;
  bool graphicsBuilt_ = false;  // the last picture built is one of mode 13h, that of frame builtNumber_
  std::uint64_t builtNumber_ = 0;
};

}  // namespace velkor
