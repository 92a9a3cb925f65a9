#include "app/files/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>

#include "app/files/output_file.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace {

constexpr unsigned kMostPaletteColours = 256;
// Twice as many slots as colours keep the lookups short.
constexpr std::uint32_t kColourSlots = 2 * kMostPaletteColours;
constexpr std::uint32_t kNoColour = 0xFFFFFFFF;  // pixels are 0x00RRGGBB
// The fastest of zlib's levels: frames of few colours and long runs lose
// little by it.
constexpr int kCompressionLevel = 1;

struct PngError {
  char message[256] = "";
};

void recordPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep bytes, png_size_t size) {
  auto* file = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    file->insert(file->end(), bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flushNothing(png_structp) {}

png_voidp takeKept(png_structp png, png_alloc_size_t size) {
  return static_cast<KeptMemory*>(png_get_mem_ptr(png))->take(size);
}

void giveKept(png_structp png, png_voidp memory) { static_cast<KeptMemory*>(png_get_mem_ptr(png))->give(memory); }

// Pixels per unit across (x) and down (y), in lowest terms: 3:5 for a
// 320 x 400 frame, 27:20 for a 720 x 400 one.
struct PixelAspect {
  std::uint32_t x;
  std::uint32_t y;
};

// libpng refuses a picture wider or taller than its limits before the
// shape is worked out, so the products below stay in 32 bits.
static_assert(std::uint64_t{kMonitorHeight} * PNG_USER_WIDTH_MAX <= 0xFFFFFFFF &&
              std::uint64_t{kMonitorWidth} * PNG_USER_HEIGHT_MAX <= 0xFFFFFFFF);

PixelAspect pixelAspect(std::uint32_t width, std::uint32_t height) {
  // A frame fills the monitor's picture, kMonitorWidth x kMonitorHeight
  // square units: pixels per unit go as width / kMonitorWidth across and
  // height / kMonitorHeight down.
  const std::uint32_t x = kMonitorHeight * width;
  const std::uint32_t y = kMonitorWidth * height;
  const std::uint32_t divisor = std::gcd(x, y);
  return {x / divisor, y / divisor};
}

std::uint32_t slotOf(std::uint32_t colour) { return (colour * 2654435761u) >> 23; }  // Knuth's multiplicative hash

static_assert(kColourSlots == 1u << (32 - 23));

// What encodePng writes: a frame as indices into `palette`, or as RGB when
// `indices` is null.
struct PngPicture {
  const Frame& frame;
  const std::uint8_t* indices;
  const std::uint32_t* palette;
  unsigned colours;
  png_byte* rgbRow;
  PixelShape shape;
};

// libpng reports failures by jumping back here, so nothing in this function
// may need destroying when it does.
bool encodePng(std::vector<std::uint8_t>& file, const PngPicture& picture, KeptMemory& memory, PngError& error) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &error, recordPngError, ignorePngWarning, &memory,
                                              takeKept, giveKept);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const Frame& frame = picture.frame;
  png_set_write_fn(png, &file, appendBytes, flushNothing);
  png_set_compression_level(png, kCompressionLevel);
  if (picture.indices != nullptr) {
    // Rows of indices gain nothing from the filters, which cost most of the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // Every index is in the palette, which was made of them.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[kMostPaletteColours];
    for (unsigned i = 0; i < picture.colours; ++i) {
      palette[i] = {static_cast<png_byte>(picture.palette[i] >> 16), static_cast<png_byte>(picture.palette[i] >> 8),
                    static_cast<png_byte>(picture.palette[i])};
    }
    png_set_PLTE(png, info, palette, static_cast<int>(picture.colours));
  } else {
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  const PixelAspect aspect =
      picture.shape == PixelShape::Square ? PixelAspect{1, 1} : pixelAspect(frame.width, frame.height);
  png_set_pHYs(png, info, aspect.x, aspect.y, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    if (picture.indices != nullptr) {
      png_write_row(png, picture.indices + std::size_t{y} * frame.width);
      continue;
    }
    const std::uint32_t* source = &frame.pixels[std::size_t{y} * frame.width];
    png_byte* row = picture.rgbRow;
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      row[x * 3] = static_cast<png_byte>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

KeptMemory::~KeptMemory() {
  for (const Block& block : blocks_) std::free(block.memory);
}

void* KeptMemory::take(std::size_t size) noexcept {
  for (Block& block : blocks_) {
    if (!block.taken && block.size == size) {
      block.taken = true;
      return block.memory;
    }
  }
  try {
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  void* memory = std::malloc(size);
  if (memory != nullptr) blocks_.push_back({memory, size, true});
  return memory;
}

void KeptMemory::give(void* memory) noexcept {
  for (Block& block : blocks_) {
    if (block.memory == memory) block.taken = false;
  }
}

bool PngEncoder::followsIndexed(const Frame& frame) const {
  return indexed_ && frame.rowsChanged.size() == frame.height && frame.changedSince == indexedNumber_ &&
         frame.pixels.data() == indexedPixels_ && frame.width == indexedWidth_ && frame.height == indexedHeight_;
}

bool PngEncoder::indexColours(const Frame& frame) {
  const bool follows = followsIndexed(frame);
  indexed_ = false;
  std::uint32_t keys[kColourSlots];
  std::uint8_t values[kColourSlots];
  std::uint32_t metInRow[kColourSlots];  // 1 + the row a colour was last met in, of those indexed again
  std::fill_n(keys, kColourSlots, kNoColour);
  std::fill_n(metInRow, kColourSlots, 0);
  colours_ = 0;
  // The slot of `colour`, given an entry of the palette if new; kColourSlots
  // where the palette is full.
  const auto slotFor = [&](std::uint32_t colour) {
    std::uint32_t slot = slotOf(colour);
    while (keys[slot] != colour && keys[slot] != kNoColour) slot = (slot + 1) % kColourSlots;
    if (keys[slot] == kNoColour) {
      if (colours_ == kMostPaletteColours) return kColourSlots;
      keys[slot] = colour;
      values[slot] = static_cast<std::uint8_t>(colours_);
      palette_[colours_++] = colour;
    }
    return slot;
  };
  // Copies, which the compiler cannot take the stores through indices to change.
  const std::uint32_t width = frame.width;
  const std::uint32_t height = frame.height;
  const std::uint32_t* pixels = frame.pixels.data();
  const std::uint8_t* rowsChanged = follows ? frame.rowsChanged.data() : nullptr;
  indices_.resize(frame.pixels.size());
  rowPalettes_.resize(height);
  nextRowColours_.clear();
  nextRowEntries_.clear();
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* target = indices_.data() + std::size_t{y} * width;
    RowPalette& rowPalette = rowPalettes_[y];
    const auto first = static_cast<std::uint32_t>(nextRowColours_.size());
    if (rowsChanged != nullptr && rowsChanged[y] == 0) {
      // The row's indices stand, but the palette may have moved under them.
      bool renumbered = false;
      for (std::uint32_t i = rowPalette.first; i < rowPalette.first + rowPalette.count; ++i) {
        const std::uint32_t slot = slotFor(rowColours_[i]);
        if (slot == kColourSlots) return false;
        nextRowColours_.push_back(rowColours_[i]);
        nextRowEntries_.push_back(values[slot]);
        renumbered |= values[slot] != rowEntries_[i];
      }
      if (renumbered) {
        std::array<std::uint8_t, kMostPaletteColours> renumber{};  // old entry to new, of the row's colours
        for (std::uint32_t i = 0; i < rowPalette.count; ++i) {
          renumber[rowEntries_[rowPalette.first + i]] = nextRowEntries_[first + i];
        }
        for (std::uint32_t x = 0; x < width; ++x) target[x] = renumber[target[x]];
      }
      rowPalette.first = first;
      continue;
    }
    const std::uint32_t* source = pixels + std::size_t{y} * width;
    // Most rows repeat the one above: every pixel row of mode 13h is shown
    // on two scan lines.
    if (y > 0 && std::memcmp(source, source - width, width * sizeof *source) == 0) {
      std::memcpy(target, target - width, width);
      const RowPalette above = rowPalettes_[y - 1];
      nextRowColours_.resize(first + above.count);
      nextRowEntries_.resize(first + above.count);
      std::copy_n(nextRowColours_.begin() + above.first, above.count, nextRowColours_.begin() + first);
      std::copy_n(nextRowEntries_.begin() + above.first, above.count, nextRowEntries_.begin() + first);
      rowPalette = {first, above.count};
      continue;
    }
    std::uint32_t last = kNoColour;
    std::uint8_t lastIndex = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t colour = source[x] & 0xFFFFFF;
      if (colour != last) {
        const std::uint32_t slot = slotFor(colour);
        if (slot == kColourSlots) return false;
        if (metInRow[slot] != y + 1) {
          metInRow[slot] = y + 1;
          nextRowColours_.push_back(colour);
          nextRowEntries_.push_back(values[slot]);
        }
        last = colour;
        lastIndex = values[slot];
      }
      target[x] = lastIndex;
    }
    rowPalette = {first, static_cast<std::uint32_t>(nextRowColours_.size()) - first};
  }
  std::swap(rowColours_, nextRowColours_);
  std::swap(rowEntries_, nextRowEntries_);
  indexed_ = true;
  indexedNumber_ = frame.number;
  indexedPixels_ = frame.pixels.data();
  indexedWidth_ = frame.width;
  indexedHeight_ = frame.height;
  return true;
}

std::span<const std::uint8_t> PngEncoder::encode(const Frame& frame, PixelShape shape) {
  // libpng refuses it too, but only after its rows would have been read.
  if (frame.width == 0 || frame.height == 0) throw std::runtime_error("a frame of no pixels makes no picture");
  if (fileIsIndexed_ && fileShape_ == shape && followsIndexed(frame) &&
      std::ranges::all_of(frame.rowsChanged, [](std::uint8_t changed) { return changed == 0; })) {
    indexedNumber_ = frame.number;
    return file_;
  }
  fileIsIndexed_ = false;
  const bool indexed = indexColours(frame);
  if (!indexed) row_.resize(std::size_t{frame.width} * 3);
  file_.clear();
  PngError error;
  if (!encodePng(file_, {frame, indexed ? indices_.data() : nullptr, palette_.data(), colours_, row_.data(), shape},
                 memory_, error)) {
    throw std::runtime_error(error.message[0] ? error.message : "out of memory");
  }
  fileIsIndexed_ = indexed;
  fileShape_ = shape;
  return file_;
}

void writePng(const Frame& frame, const std::filesystem::path& path) {
  PngEncoder encoder;
  std::span<const std::uint8_t> bytes;
  try {
    bytes = encoder.encode(frame);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " + error.what());
  }
  OutputFile file(path);
  std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
  file.commit();
}

}  // namespace velkor
