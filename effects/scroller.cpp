#include "effects/scroller.h"

#include "data/intro_state.h"
#include "platform/machine.h"

namespace velkor {

namespace {

constexpr std::uint16_t kBandTopRow = kScrollBandTopRow;
constexpr std::uint16_t kBandRows = kScrollBandRows;
constexpr std::uint16_t kNewColumnX = VgaAdapter::kWidth - 1;
constexpr std::uint8_t kCycleLength = 20;
constexpr std::uint8_t kFirstCycleEntry = 16;

}  // namespace

void shiftScrollBand(Machine& pc) {
  for (std::uint16_t row = kBandTopRow; row < kBandTopRow + kBandRows; ++row) {
    const auto rowStart = static_cast<std::uint16_t>(row * VgaAdapter::kRowBytes);
    for (std::uint16_t x = 1; x < VgaAdapter::kRowBytes; ++x) {
      pc.pokeVideo(static_cast<std::uint16_t>(rowStart + x - 1),
                   pc.peekVideo(static_cast<std::uint16_t>(rowStart + x)));
    }
  }
}

void uploadCycleColours(Machine& pc, const IntroState& state) {
  pc.out(VgaAdapter::kDacWriteIndexPort, kFirstCycleEntry);
  const std::size_t first = std::size_t{state.cyclePhase} * 3;
  for (std::size_t i = 0; i < std::size_t{kCycleLength} * 3; ++i) {
    pc.out(VgaAdapter::kDacDataPort, CycleColourTable[first + i]);
  }
}

void drawScrollColumn(Machine& pc, IntroState& state) {
  for (std::uint16_t row = 0; row < kBandRows; ++row) {
    const bool set = GlyphTable[state.glyphCursor] != 0;
    ++state.glyphCursor;
    pc.pokeVideo(static_cast<std::uint16_t>((kBandTopRow + row) * VgaAdapter::kRowBytes + kNewColumnX),
                 set ? static_cast<std::uint8_t>(kFirstCycleEntry + state.letterColour) : 0);
  }
}

void runScrollerStep(Machine& pc, IntroState& state) {
  shiftScrollBand(pc);
  state.cyclePhase = static_cast<std::uint8_t>(state.cyclePhase + 1 == kCycleLength ? 0 : state.cyclePhase + 1);
  if (state.scrollColumn == 0) {
    state.letterColour = static_cast<std::uint8_t>(state.letterColour + 1 == kCycleLength ? 0 : state.letterColour + 1);
    const auto code = static_cast<std::uint8_t>(ScrollText[state.scrollIndex]);
    ++state.scrollIndex;
    // Look one ahead so that the terminating zero is never shown.
    if (ScrollText[state.scrollIndex] == '\0') state.scrollIndex = 0;
    state.glyphCursor = static_cast<std::uint16_t>(code * kGlyphBytes);
  }
  uploadCycleColours(pc, state);
  drawScrollColumn(pc, state);
  state.scrollColumn = (state.scrollColumn + 1) & 7;
}

}  // namespace velkor
