// How long one pass of the song lasts at the show's tempo, in display frames.
#pragma once

#include <cstdint>

#include "data/show_timeline.h"
#include "music/music_player.h"
#include "song_module.h"

namespace velkor {

inline constexpr std::uint64_t kRowStepsPerFrame = std::uint64_t{kMusicTicksPerPass} * SongSpeed;
// The number of frames after which the song has played once and starts over.
inline constexpr std::uint64_t kSongPassFrames =
    (std::uint64_t{SongPassRows} * kRowSteps + kRowStepsPerFrame - 1) / kRowStepsPerFrame;

}  // namespace velkor
