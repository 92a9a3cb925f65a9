#include "app/run/scripted_viewer.h"

#include "song_module.h"

namespace velkor {

namespace {

// The frame loop's first pass draws frame 402: frame 1 is drawn before the
// first retrace the program waits for, then come the noise screen's 300
// frames and the 100-frame hold.
constexpr std::uint64_t kFirstLoopFrame = 402;
// The song's rows are counted in 128ths; each frame's two ticks add the
// channel speed, 36, twice.
constexpr std::uint64_t kRowStepsPerFrame = 2 * 36;
constexpr std::uint64_t kRowStepsPerRow = 128;
// The number of loop passes after which the song has played once.
constexpr std::uint64_t kSongPassFrames =
    (std::uint64_t{SongPassRows} * kRowStepsPerRow + kRowStepsPerFrame - 1) / kRowStepsPerFrame;
constexpr std::uint64_t kAnswerDelayFrames = 140;
constexpr std::uint8_t kSpaceBar = 0x39;
constexpr std::uint8_t kEnter = 0x1C;

}  // namespace

std::vector<ScriptedKey> wholeShowViewer() {
  // The space bar goes down as the frame after the song's last pass starts.
  const std::uint64_t space = kFirstLoopFrame + kSongPassFrames;
  return {{space, kSpaceBar},
          {space + kAnswerDelayFrames, kEnter},
          {space + 2 * kAnswerDelayFrames, kEnter},
          {space + 3 * kAnswerDelayFrames, kEnter}};
}

}  // namespace velkor
