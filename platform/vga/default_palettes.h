// The palettes the adapter's BIOS loads on a mode set.
#pragma once

#include <array>
#include <cstdint>

#include "platform/vga/dac.h"

namespace velkor {

// The 64 colours of the EGA palette: bits 2, 1, 0 add two thirds of red,
// green, blue, bits 5, 4, 3 one third.
constexpr DacColour egaColour(unsigned index) {
  auto level = [index](unsigned high, unsigned low) {
    return static_cast<std::uint8_t>(((index >> high) & 1) * 42 + ((index >> low) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// The sixteen text colours as the attribute controller maps them onto the DAC.
// clang-format off
inline constexpr std::array<std::uint8_t, 16> kTextColourEntries = {
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
// clang-format on

constexpr std::array<DacColour, 256> makeTextPalette() {
  std::array<DacColour, 256> palette{};
  for (unsigned i = 0; i < 64; ++i) palette[i] = egaColour(i);
  return palette;
}

// Mode 13h's default: the sixteen text colours, sixteen greys, then nine
// blocks of a 24-step colour wheel (three intensities times three
// saturations), and eight blacks.
constexpr std::array<DacColour, 256> makeGraphicsPalette() {
  std::array<DacColour, 256> palette{};
  for (unsigned i = 0; i < 16; ++i) palette[i] = egaColour(kTextColourEntries[i]);
  constexpr std::array<std::uint8_t, 16> greys = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (unsigned i = 0; i < 16; ++i) palette[16 + i] = {greys[i], greys[i], greys[i]};
  // Five levels from the block's floor to its peak, for each intensity and saturation.
  // clang-format off
  constexpr std::array<std::array<std::uint8_t, 5>, 9> ramps = {{
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  }};
  // clang-format on
  // Blue, magenta, red, yellow, green, cyan and back to blue in 24 steps: red
  // rises over steps 0..4, stays up to 12 and falls by 16; green and blue
  // follow the same course 8 and 16 steps later.
  auto level = [](unsigned step) -> unsigned {
    step %= 24;
    if (step <= 4) return step;
    if (step <= 12) return 4;
    if (step <= 16) return 16 - step;
    return 0;
  };
  for (unsigned block = 0; block < 9; ++block) {
    const auto& ramp = ramps[block];
    for (unsigned step = 0; step < 24; ++step) {
      palette[32 + block * 24 + step] = {ramp[level(step)], ramp[level(step + 16)], ramp[level(step + 8)]};
    }
  }
  return palette;
}

inline constexpr std::array<DacColour, 256> kTextPalette = makeTextPalette();
inline constexpr std::array<DacColour, 256> kGraphicsPalette = makeGraphicsPalette();

}  // namespace velkor
