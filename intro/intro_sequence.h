// The whole program: its phases from start to exit and the frame loop.
#pragma once

namespace velkor {

class Machine;
class MusicPlayer;
struct IntroState;

// One pass of the frame loop: the raster bar, the scroller, the bar's motion
// and two music ticks. Returns true when the space bar's make code is read.
bool runFramePass(Machine& pc, IntroState& state, MusicPlayer& music);

// Runs the intro on `pc` until it terminates through DOS (ProgramExit).
[[noreturn]] void runIntroSequence(Machine& pc, MusicPlayer& music);

}  // namespace velkor
