/*
 * Checks PNG output by decoding it with libpng and by reading chunk fields straight from the
 * bytes. Synthetic pictures go through one long-lived encoder, and the pixels, colour type,
 * palette size and pixel shape that come back are compared with the case table. A second test
 * redraws rows over earlier frames and wants byte-for-byte the file a fresh encoder makes. The
 * last one feeds refused sizes to the file-writing function and looks for anything left on disk.
 */
#include "app/files/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace velkor {
namespace {

using testing::be32;

// The pixels a PNG decodes to, as 0x00RRGGBB.
std::vector<std::uint32_t> decode(std::span<const std::uint8_t> bytes, std::uint32_t& width, std::uint32_t& height) {
  // The struct must start zeroed with its version set, or libpng refuses to begin the read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A failure here leaves width and height untouched, so the caller's zeros fail its size
  // assertions.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // Set before the buffer is sized, because PNG_IMAGE_SIZE takes the bytes per pixel from the
  // format.
  image.format = PNG_FORMAT_RGB;
  width = image.width;
  height = image.height;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<std::uint32_t> pixels(std::size_t{width} * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Bytes 0x12, 0x34, 0x56 become 0x123456, the form the source pixels have.
    pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return pixels;
}

// Gives the offset of the chunk's type letters: its length lies 4 bytes before, its data starts 4
// after. A type that is absent gives bytes.size().
std::size_t chunkAt(std::span<const std::uint8_t> bytes, std::string_view type) {
  return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), type.begin(), type.end()) - bytes.begin());
}

constexpr std::uint8_t kPaletteColourType = 3;
constexpr std::uint8_t kRgbColourType = 2;

struct PictureCase {
  const char* name;
  std::uint32_t width;
  std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)> colourAt;
  std::uint8_t colourType;
  std::uint32_t paletteColours;  // for a palette picture
  // Pixels per unit across and down, for a 4:3 screen. At 320 x 400 a pixel is 4/320 wide and
  // 3/400 high, or 5:3, so the densities are 3 and 5; at 720 x 400 they are 27 and 20.
  std::uint32_t aspectX;
  std::uint32_t aspectY;
};

TEST(PngEncoder, DecodesToTheFramesPixelsAsPaletteUpTo256ColoursAndAsRgbPastThem) {
  const std::vector<PictureCase> cases = {
      {"one colour", 320, [](std::uint32_t, std::uint32_t) { return 0x123456u; }, kPaletteColourType, 1, 3, 5},
      // The raster bar: rows of colours the DAC had only for their lines.
      {"bands of 200 colours, rows in pairs, and dots of one more", 320,
       [](std::uint32_t x, std::uint32_t y) { return x % 7 == 0 ? 0xFF00FFu : (y / 2) * 0x010203u; },
       kPaletteColourType, 201, 3, 5},
      {"exactly 256 colours", 320, [](std::uint32_t x, std::uint32_t y) { return ((x + y) % 256) * 0x010101u; },
       kPaletteColourType, 256, 3, 5},
      {"text mode, 16 colours", 720,
       [](std::uint32_t x, std::uint32_t y) { return ((x / 9 + y / 16) % 16) * 0x0F0F0Fu; }, kPaletteColourType, 16, 27,
       20},
      {"257 colours, the last one at the bottom right", 320,
       [](std::uint32_t x, std::uint32_t y) { return x == 319 && y == 399 ? 0xFF0000u : ((x + y) % 256) * 0x010101u; },
       kRgbColourType, 0, 3, 5},
      {"every pixel a colour of its own", 320, [](std::uint32_t x, std::uint32_t y) { return y << 9 | x; },
       kRgbColourType, 0, 3, 5},
  };
  PngEncoder encoder;  // one for all, as a run keeps it from frame to frame
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::uint32_t kHeight = 400;
    std::vector<std::uint32_t> pixels(std::size_t{c.width} * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) pixels[std::size_t{y} * c.width + x] = c.colourAt(x, y);
    }
    // Each case has the same frame number and no changed rows, so an encoder that took equal
    // numbers for equal pictures would fail from the second case on.
    const std::span<const std::uint8_t> png = encoder.encode({7, c.width, kHeight, pixels, 0, {}, 0});
    // The signature (8 bytes) and the whole IHDR chunk (25) take 33 bytes. Colour type is at 25: 8
    // of signature, 8 of length and type, 8 of width and height, 1 of bit depth.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], c.colourType);
    const std::size_t palette = chunkAt(png, "PLTE");
    if (c.colourType == kPaletteColourType) {
      ASSERT_LT(palette, png.size());
      // A palette entry is three bytes, so 201 colours make a PLTE length of 603.
      EXPECT_EQ(be32(png, palette - 4), 3 * c.paletteColours);
    } else {
      EXPECT_EQ(palette, png.size());
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint32_t> decoded = decode(png, width, height);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, kHeight);
    // This form of mismatch takes no end for the second range; the size assertions above keep it
    // inside pixels.
    const auto differs = std::mismatch(decoded.begin(), decoded.end(), pixels.begin());
    EXPECT_TRUE(differs.first == decoded.end())
        << "first pixel that differs: x " << (differs.first - decoded.begin()) % c.width << ", line "
        << (differs.first - decoded.begin()) / c.width;
    const std::size_t shape = chunkAt(png, "pHYs");
    // PNG wants pHYs ahead of the image data. A missing pHYs fails here too, as its offset would
    // be the file's size.
    ASSERT_LT(shape, chunkAt(png, "IDAT"));
    EXPECT_EQ(be32(png, shape + 4), c.aspectX);
    EXPECT_EQ(be32(png, shape + 8), c.aspectY);
    EXPECT_EQ(png[shape + 12], 0);  // unit unknown
  }
}

// A frame drawn over the last, with its changed rows, is indexed again only
// there: its file must be the one an encoder that never saw the last makes,
// whichever way the palette moved.
TEST(PngEncoder, MakesOfAFrameWithItsChangedRowsTheFileOfTheWholeFrame) {
  constexpr std::uint32_t kWidth = 320;
  constexpr std::uint32_t kHeight = 400;
  std::vector<std::uint32_t> pixels(std::size_t{kWidth} * kHeight);
  const auto fillRow = [&](std::uint32_t y, const std::function<std::uint32_t(std::uint32_t)>& colourAt) {
    for (std::uint32_t x = 0; x < kWidth; ++x) pixels[std::size_t{y} * kWidth + x] = colourAt(x);
  };
  // x / 40 and y / 50 each run from 0 to 7, so the first picture has 15 colours, well within a
  // palette.
  for (std::uint32_t y = 0; y < kHeight; ++y)
    fillRow(y, [y](std::uint32_t x) { return (x / 40 + y / 50) * 0x030507u; });
  struct Step {
    const char* name;
    std::vector<std::uint32_t> rows;  // the rows changed
    // May be null when rows is empty, since it is called only for the listed rows.
    std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)> colourAt;
  };
  const std::vector<Step> steps = {
      {"a new colour at the top moves every entry below",
       {0},
       [](std::uint32_t x, std::uint32_t) { return x < 5 ? 0xFF0000u : 0u; }},
      {"nothing changed", {}, nullptr},
      {"a colour of the rows above gone, and the rows in pairs",
       {0, 120, 121},
       [](std::uint32_t x, std::uint32_t y) { return y == 0 ? 0u : (x % 3) * 0x111111u; }},
      {"past 256 colours", {200}, [](std::uint32_t x, std::uint32_t) { return 0x800000u | x; }},
      {"back to few", {200}, [](std::uint32_t, std::uint32_t) { return 0x0000FFu; }},
  };
  PngEncoder encoder;
  // One flag per scan line, cleared before each step so that only that step's rows are marked.
  std::vector<std::uint8_t> changed(kHeight, 0);
  std::uint64_t number = 1;
  // The first frame has no changed rows and is encoded whole; later steps build on it.
  encoder.encode({number, kWidth, kHeight, pixels, 0, {}, 0});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::fill(changed.begin(), changed.end(), 0);
    for (const std::uint32_t y : step.rows) {
      fillRow(y, [&](std::uint32_t x) { return step.colourAt(x, y); });
      changed[y] = 1;
    }
    ++number;
    // The last field names the frame these pixels were drawn over, here the one this encoder was
    // given just before. The flags are relative to that frame, so the numbers must advance
    // together with the pictures.
    const std::span<const std::uint8_t> drawnOver =
        encoder.encode({number, kWidth, kHeight, pixels, 0, changed, number - 1});
    const std::vector<std::uint8_t> file(drawnOver.begin(), drawnOver.end());
    // A new encoder for each step has no earlier frame to draw on, which makes its file the
    // reference.
    PngEncoder whole;
    const std::span<const std::uint8_t> expected = whole.encode({number, kWidth, kHeight, pixels, 0, {}, 0});
    EXPECT_TRUE(std::ranges::equal(file, expected));
  }
}

// Past libpng's limits the frame is refused, so its shape never has to be
// worked out for a width or height the pHYs chunk's arithmetic cannot take.
TEST(PngWriter, RefusesAFrameOfNoPixelsOrPastLibpngsLimitsAndLeavesNothing) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  // The oversized cases are one pixel past the limit in one direction and 1 in the other, which
  // keeps the buffer small.
  for (const Case& c :
       {Case{0, 400}, Case{320, 0}, Case{PNG_USER_WIDTH_MAX + 1, 1}, Case{1, PNG_USER_HEIGHT_MAX + 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    testing::TempDir directory;
    const std::vector<std::uint32_t> pixels(std::size_t{c.width} * c.height);
    EXPECT_THROW(writePng({1, c.width, c.height, pixels, 0, {}, 0}, directory / "frame.png"), std::runtime_error);
    // The directory is new for each case, so a partial or temporary file would show up as well as
    // frame.png.
    EXPECT_TRUE(std::filesystem::is_empty(directory / ""));
  }
}

}  // namespace
}  // namespace velkor
