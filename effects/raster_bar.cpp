#include "effects/raster_bar.h"

#include "data/intro_state.h"
#include "platform/machine.h"

namespace velkor {

namespace {

constexpr std::uint16_t kStatusPort = VgaAdapter::kInputStatusPort;
constexpr std::uint8_t kDisplayDisabled = VideoTiming::kDisplayDisabled;

}  // namespace

void runRasterBars(Machine& pc, const IntroState& state) {
  for (std::uint16_t line = 0; line < state.rasterStart; ++line) {
    pc.inUntil(kStatusPort, kDisplayDisabled, kDisplayDisabled);
    pc.inUntil(kStatusPort, kDisplayDisabled, 0);
  }
  for (const RasterLine& colours : *state.rasterTable) {
    // Index and the first two bytes while the line is still visible: they
    // only fill the DAC's latch and change nothing yet.
    pc.out(VgaAdapter::kDacWriteIndexPort, 0);
    pc.out(VgaAdapter::kDacDataPort, colours[0]);
    pc.out(VgaAdapter::kDacDataPort, colours[1]);
    pc.inUntil(kStatusPort, kDisplayDisabled, kDisplayDisabled);
    // The other ten inside the horizontal blank, so all four entries change
    // before the next line is drawn.
    for (std::size_t i = 2; i < colours.size(); ++i) pc.out(VgaAdapter::kDacDataPort, colours[i]);
    pc.inUntil(kStatusPort, kDisplayDisabled, 0);
  }
}

void advanceRasterMotion(IntroState& state) {
  state.rasterPhase = (state.rasterPhase + 2) & 0xFF;
  // At the top and the bottom of the path the bar changes sides.
  if ((state.rasterPhase & 0x7F) == 0) {
    const RasterColourTable* front = state.rasterTable;
    state.rasterTable = state.rasterSpareTable;
    state.rasterSpareTable = front;
  }
  state.rasterStart = RasterStartTable[state.rasterPhase / 2];
}

}  // namespace velkor
