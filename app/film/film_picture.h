// The pictures of a film: each frame scaled, nearest neighbour, to the
// film's size whatever the adapter's mode (a 320 x 400 graphics frame and a
// 720 x 400 text frame both fill the 4:3 picture, as on a VGA monitor), and
// turned into 4:2:0 YCbCr with BT.709 studio-range colour, as H.264 encoders
// take it and players expect of a picture this size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/vga/frame.h"

namespace velkor {

struct FilmSize {
  std::uint32_t width = 0;  // even, as 4:2:0 colour needs
  std::uint32_t height = 0;
};

// `scale` x the monitor's 320 x 240.
FilmSize filmSizeForScale(unsigned scale);

// Y 16..235 and Cb, Cr 16..240 of one colour.
struct StudioColour {
  std::uint8_t luma;
  std::uint8_t blue;
  std::uint8_t red;
  friend bool operator==(const StudioColour&, const StudioColour&) = default;
};
StudioColour studioColour(std::uint32_t rgb);

class FilmPicture {
 public:
  explicit FilmPicture(FilmSize size);

  // The planes Y (width x height), Cb and Cr (each width/2 x height/2) of
  // `frame`, one after the other; valid until the next call.
  std::span<const std::uint8_t> convert(const Frame& frame);
  // The picture as it is, each pixel four bytes: blue, green, red, 0; valid
  // until the next call.
  std::span<const std::uint8_t> convertToRgb(const Frame& frame);

 private:
  void mapFrom(std::uint32_t sourceWidth, std::uint32_t sourceHeight);

  FilmSize size_;
  std::vector<std::uint8_t> planes_;
  std::vector<std::uint32_t> rgb_;
  std::uint32_t sourceWidth_ = 0;
  std::uint32_t sourceHeight_ = 0;
  std::vector<std::uint32_t> columns_;     // source x of every film x
  std::vector<std::uint32_t> rows_;        // source row of every film row
  std::vector<std::uint8_t> rowLuma_;      // Y of each pixel of one source row
  std::vector<std::uint32_t> columnSums_;  // packed colour sums of two source rows
  std::vector<std::uint32_t> previous_;    // the last frame converted
  std::vector<bool> changed_;              // its source rows that differ from the one before
};

}  // namespace velkor
