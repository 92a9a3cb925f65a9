#include "app/run/scripted_viewer.h"

#include "app/sound/song_pass.h"
#include "data/show_timeline.h"
#include "platform/set1_scan_codes.h"

namespace velkor {

namespace {

constexpr std::uint64_t kAnswerDelayFrames = 140;

}  // namespace

std::vector<ScriptedKey> wholeShowViewer() {
  // The space bar goes down as the frame after the song's last pass starts.
  const std::uint64_t space = kFirstLoopFrame + kSongPassFrames;
  return {{space, set1::kSpace},
          {space + kAnswerDelayFrames, set1::kEnter},
          {space + 2 * kAnswerDelayFrames, set1::kEnter},
          {space + 3 * kAnswerDelayFrames, set1::kEnter}};
}

std::uint64_t wholeShowFrames() {
  // The last answer is seen in the frame its key goes down; the program
  // pauses, then draws the credit line in text mode, which one more frame shows.
  return wholeShowViewer().back().frame + kFinalPauseFrames;
}

}  // namespace velkor
