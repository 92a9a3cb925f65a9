// The green and white raster bar: made only by rewriting DAC entries 0..3 on
// each of its scan lines while the picture is drawn, so it covers whatever is
// drawn in those colours without touching video memory.
#pragma once

namespace velkor {

class Machine;
struct IntroState;

// Counts rasterStart scan lines into the picture, then recolours the next 43.
// Must start at once after waitForFrame returns.
void runRasterBars(Machine& pc, const IntroState& state);

// Moves the bar one step along its cosine path and swaps the front and back
// tables at the turning points.
void advanceRasterMotion(IntroState& state);

}  // namespace velkor
