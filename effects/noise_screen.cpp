#include "effects/noise_screen.h"

#include "data/intro_state.h"
#include "data/show_timeline.h"
#include "platform/display.h"
#include "platform/machine.h"

namespace velkor {

namespace {

constexpr int kCells = kNoiseCells;
constexpr int kCellsPerRow = kNoiseCellsPerRow;
constexpr std::uint8_t kWhite = 1;

}  // namespace

void runNoiseScreen(Machine& pc, IntroState& state) {
  for (int frame = 0; frame < kNoiseFrames; ++frame) {
    waitForFrame(pc);
    for (int cell = kCells - 1; cell >= 0; --cell) {
      pc.bios().setCursorPosition(static_cast<std::uint8_t>(cell / kCellsPerRow),
                                  static_cast<std::uint8_t>(cell % kCellsPerRow), 0);
      state.noiseState = nextNoise(state.noiseState);
      pc.bios().writeCharacter(state.noiseState, kWhite, 1);
    }
  }
}

}  // namespace velkor
