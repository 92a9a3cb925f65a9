#include "app/files/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/output_file.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace {

struct PngError {
  char message[256] = "";
};

void recordPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

// Pixels per unit across (x) and down (y), in lowest terms: 3:5 for a
// 320 x 400 frame, 27:20 for a 720 x 400 one.
struct PixelAspect {
  std::uint32_t x;
  std::uint32_t y;
};

PixelAspect pixelAspect(std::uint32_t width, std::uint32_t height) {
  // A frame fills the monitor's picture, kMonitorWidth x kMonitorHeight
  // square units: pixels per unit go as width / kMonitorWidth across and
  // height / kMonitorHeight down.
  const std::uint32_t x = kMonitorHeight * width;
  const std::uint32_t y = kMonitorWidth * height;
  const std::uint32_t divisor = std::gcd(x, y);
  return {x / divisor, y / divisor};
}

// libpng reports failures by jumping back here, so nothing in this function
// may need destroying when it does.
bool encodePng(std::FILE* stream, const Frame& frame, png_byte* row, PngError& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, recordPngError, ignorePngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, stream);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const PixelAspect aspect = pixelAspect(frame.width, frame.height);
  png_set_pHYs(png, info, aspect.x, aspect.y, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint32_t* source = &frame.pixels[std::size_t{y} * frame.width];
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

void writePng(const Frame& frame, const std::filesystem::path& path) {
  OutputFile file(path);
  std::vector<png_byte> row(std::size_t{frame.width} * 3);
  PngError error;
  if (!encodePng(file.stream(), frame, row.data(), error)) {
    throw std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " +
                             (error.message[0] ? error.message : "out of memory"));
  }
  file.commit();
}

}  // namespace velkor
