#include "app/run/scripted_viewer.h"

#include "data/show_timeline.h"
#include "music/music_player.h"
#include "platform/set1_scan_codes.h"
#include "song_module.h"

namespace velkor {

namespace {

constexpr std::uint64_t kRowStepsPerFrame = std::uint64_t{kMusicTicksPerPass} * SongSpeed;
// The number of loop passes after which the song has played once.
constexpr std::uint64_t kSongPassFrames =
    (std::uint64_t{SongPassRows} * kRowSteps + kRowStepsPerFrame - 1) / kRowStepsPerFrame;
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

}  // namespace velkor
