// The viewer a headless run has when no --keys are given, the standard
// viewer: it watches the title screen until the song has played once,
// presses the space bar, and answers each question of the closing dialogue
// two seconds after it appears, so that the run holds the whole show once
// and ends. A player's timeline goes on with it past the keys pressed.
#pragma once

#include <cstdint>
#include <vector>

#include "app/sound/song_pass.h"
#include "app/values/key_script.h"
#include "data/show_timeline.h"

namespace velkor {

// The space bar goes down as the frame after the song's last pass starts.
inline constexpr std::uint64_t kStandardSpaceFrame = kFirstLoopFrame + kSongPassFrames;
inline constexpr std::uint64_t kAnswerDelayFrames = 140;
inline constexpr int kDialogueQuestions = 3;

std::vector<ScriptedKey> wholeShowViewer();
// The number of the frame the program ends with before such a viewer: the
// credit line's.
std::uint64_t wholeShowFrames();

}  // namespace velkor
