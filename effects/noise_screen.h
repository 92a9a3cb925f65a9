// The opening field of flickering random characters.
#pragma once

#include <cstdint>

namespace velkor {

class Machine;

// The cells of the 40 x 25 screen of 8 x 8 glyphs it fills, from the top left.
inline constexpr int kNoiseCells = 256;
inline constexpr int kNoiseCellsPerRow = 40;
inline constexpr int kNoiseCellRows = 8;
struct IntroState;

// One step of the noise generator: rotate right by two, subtract 74.
constexpr std::uint8_t nextNoise(std::uint8_t state) {
  const auto rotated = static_cast<std::uint8_t>((state >> 2) | (state << 6));
  return static_cast<std::uint8_t>(rotated - 74);
}

// 300 frames of 256 random characters in the adapter's own glyphs, white,
// across the top of the screen.
void runNoiseScreen(Machine& pc, IntroState& state);

}  // namespace velkor
