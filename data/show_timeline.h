// The show's course in frames, counted as the machine counts them: frame 1 is
// the picture drawn before the first retrace the program waits for. The noise
// screen takes the next 300 frames and stays still for 100 more; the title
// screen then stands alone in one frame, and each pass of the frame loop
// draws the next frame and ticks the music twice. After the space bar the
// closing dialogue waits for a key per question, and the last answer stays
// 140 frames before the program returns to text mode.
#pragma once

#include <cstdint>

namespace velkor {

inline constexpr int kNoiseFrames = 300;
inline constexpr int kHoldFrames = 100;
inline constexpr std::uint64_t kTitleFrame = 1 + kNoiseFrames + kHoldFrames;
inline constexpr std::uint64_t kFirstLoopFrame = kTitleFrame + 1;
inline constexpr int kMusicTicksPerPass = 2;
inline constexpr int kFinalPauseFrames = 140;

}  // namespace velkor
