// The text scroller at rows 160..167: one pixel per frame to the left, each
// letter in its own palette entry (16..35) of a cycling grey ramp.
#pragma once

#include <cstdint>

namespace velkor {

inline constexpr std::uint16_t kScrollBandTopRow = 160;
inline constexpr std::uint16_t kScrollBandRows = 8;

class Machine;
struct IntroState;

// Moves the band at rows 160..167 one pixel to the left; x = 319 keeps its value.
void shiftScrollBand(Machine& pc);
// Loads DAC entries 16..35 from CycleColourTable, starting at cyclePhase.
void uploadCycleColours(Machine& pc, const IntroState& state);
// Draws the next column of the current letter at x = 319, opaque.
void drawScrollColumn(Machine& pc, IntroState& state);

// One frame of the scroller.
void runScrollerStep(Machine& pc, IntroState& state);

}  // namespace velkor
