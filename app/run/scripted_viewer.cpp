#include "app/run/scripted_viewer.h"

#include "platform/set1_scan_codes.h"

namespace velkor {

std::vector<ScriptedKey> wholeShowViewer() {
  std::vector<ScriptedKey> keys{{kStandardSpaceFrame, set1::kSpace}};
  for (int answer = 1; answer <= kDialogueQuestions; ++answer) {
    keys.push_back({kStandardSpaceFrame + answer * kAnswerDelayFrames, set1::kEnter});
  }
  return keys;
}

std::uint64_t wholeShowFrames() {
  // The last answer is seen in the frame its key goes down; the program
  // pauses, then draws the credit line in text mode, which one more frame shows.
  return wholeShowViewer().back().frame + kFinalPauseFrames;
}

}  // namespace velkor
