// Frames as PNG pictures, each with the shape of its pixels on a VGA
// monitor's 4:3 screen in a pHYs chunk, so that viewers which honour it show
// the picture as the monitor did. A frame of at most 256 colours (every frame
// the show makes: the DAC has 256 entries, and the raster bar changes them
// between lines) is stored as 8-bit indices into a palette of its colours,
// unfiltered and quickly compressed, which is several times faster to write
// than RGB and smaller; any other frame is stored as 8-bit RGB. Both decode
// to the same pixels.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/vga/frame.h"

namespace velkor {

// The shape of a PNG's pixels: a frame's, which fills the monitor's 4:3 screen
// whatever its size, or square, for a picture laid out in square pixels.
enum class PixelShape { Monitor, Square };

// The memory libpng and zlib ask for, kept from one file to the next: each
// file asks for the same blocks, which the C library would otherwise hand
// back to the system and take again, a file at a time.
class KeptMemory {
 public:
  KeptMemory() = default;
  ~KeptMemory();
  KeptMemory(const KeptMemory&) = delete;
  KeptMemory& operator=(const KeptMemory&) = delete;

  // A block of `size` bytes, one given back if there is one; null if none
  // can be had.
  void* take(std::size_t size) noexcept;
  void give(void* memory) noexcept;

 private:
  struct Block {
    void* memory;
    std::size_t size;
    bool taken;
  };
  std::vector<Block> blocks_;
};

// Makes PNG files of frames in memory, keeping its buffers from one frame to
// the next. A palette's colours are in the order they first appear, row by
// row. A frame that comes with its changed rows against the last one
// encoded, drawn over the same pixels, as the adapter's do, is taken at its
// word: only those rows are made into indices again, the others keep theirs
// (renumbered where the palette moved), and a frame where none changed is
// the last file again.
class PngEncoder {
 public:
  // The file's bytes, valid until the next call; throws std::runtime_error.
  std::span<const std::uint8_t> encode(const Frame& frame, PixelShape shape = PixelShape::Monitor);

 private:
  // The distinct colours of a row, in the order they first appear in it,
  // at [first, first + count) of rowColours_ and rowEntries_.
  struct RowPalette {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  // Whether `frame` is drawn over the one indexed last, with its changed rows.
  bool followsIndexed(const Frame& frame) const;
  bool indexColours(const Frame& frame);

  std::vector<std::uint8_t> indices_;  // one row after another
  std::array<std::uint32_t, 256> palette_{};
  unsigned colours_ = 0;
  // Of the frame indexed last: each row's colours, with their palette
  // entries in it.
  std::vector<RowPalette> rowPalettes_;
  std::vector<std::uint32_t> rowColours_;
  std::vector<std::uint8_t> rowEntries_;
  std::vector<std::uint32_t> nextRowColours_;
  std::vector<std::uint8_t> nextRowEntries_;
  bool indexed_ = false;
  std::uint64_t indexedNumber_ = 0;
  const std::uint32_t* indexedPixels_ = nullptr;
  std::uint32_t indexedWidth_ = 0;
  std::uint32_t indexedHeight_ = 0;
  std::vector<std::uint8_t> row_;  // an RGB row, for frames of more colours
  KeptMemory memory_;
  std::vector<std::uint8_t> file_;
  bool fileIsIndexed_ = false;                  // file_ is that of the frame indexed last,
  PixelShape fileShape_ = PixelShape::Monitor;  // in this shape
};

// Writes `frame` to `path` whole or not at all; throws std::runtime_error.
void writePng(const Frame& frame, const std::filesystem::path& path);

}  // namespace velkor
