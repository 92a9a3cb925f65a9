// The CRT look's reference rendering for the shell and browser tests, on
// binary PPM files (ImageMagick's convert makes them from PNG screenshots):
//   crt_reference FRAME.ppm WIDTHxHEIGHT OUT.ppm
//       renders the raw frame (320x400 or 720x400) at that size;
//   crt_reference FRAME.ppm SHOT.ppm X Y WIDTH HEIGHT LIMIT
//       compares the picture at X,Y (WIDTH x HEIGHT) of a screenshot with the
//       reference at that size, prints how far they differ and fails when a
//       channel differs by more than LIMIT levels.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/picture/crt_look.h"

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
};

Image readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Image image;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  if (!in || magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0) {
    throw std::runtime_error(path + ": not an 8-bit binary PPM");
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error(path + ": cut short");
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    image.pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  }
  return image;
}

void writePpm(const std::string& path, int width, int height, std::span<const std::uint32_t> pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const std::uint32_t pixel : pixels) {
    const char rgb[] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
    out.write(rgb, 3);
  }
  if (!out) throw std::runtime_error(path + ": cannot write");
}

std::span<const std::uint32_t> reference(const Image& frame, velkor::CrtLook& look) {
  const velkor::Frame raw{
      1, static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height), frame.pixels, 0, {}, 0};
  return look.render(raw);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4) {
      const Image frame = readPpm(argv[1]);
      int width = 0;
      int height = 0;
      if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        throw std::runtime_error(std::string("not a size: ") + argv[2]);
      }
      velkor::CrtLook look(width, height);
      writePpm(argv[3], width, height, reference(frame, look));
      return 0;
    }
    if (argc != 8) {
      std::fprintf(stderr,
                   "usage: crt_reference FRAME.ppm WIDTHxHEIGHT OUT.ppm\n"
                   "       crt_reference FRAME.ppm SHOT.ppm X Y WIDTH HEIGHT LIMIT\n");
      return 2;
    }
    const Image frame = readPpm(argv[1]);
    const Image shot = readPpm(argv[2]);
    const int x0 = std::atoi(argv[3]);
    const int y0 = std::atoi(argv[4]);
    const int width = std::atoi(argv[5]);
    const int height = std::atoi(argv[6]);
    const int limit = std::atoi(argv[7]);
    if (x0 < 0 || y0 < 0 || width <= 0 || height <= 0 || x0 + width > shot.width || y0 + height > shot.height) {
      throw std::runtime_error("the picture's rectangle is not inside the screenshot");
    }
    velkor::CrtLook look(width, height);
    const std::span<const std::uint32_t> expected = reference(frame, look);
    int worst = 0;
    int worstX = 0;
    int worstY = 0;
    long long total = 0;
    long long over = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t a = expected[static_cast<std::size_t>(y) * width + x];
        const std::uint32_t b = shot.pixels[static_cast<std::size_t>(y0 + y) * shot.width + x0 + x];
        for (int shift = 0; shift <= 16; shift += 8) {
          const int difference = std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
          total += difference;
          over += difference > limit;
          if (difference > worst) {
            worst = difference;
            worstX = x;
            worstY = y;
          }
        }
      }
    }
    std::printf("largest difference %d levels (at %d,%d), mean %.3f, %lld channels over %d\n", worst, worstX, worstY,
                static_cast<double>(total) / (3.0 * width * height), over, limit);
    return worst <= limit ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "crt_reference: %s\n", error.what());
    return 2;
  }
}
