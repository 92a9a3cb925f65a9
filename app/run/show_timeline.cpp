#include "app/run/show_timeline.h"

#include <algorithm>

#include "app/run/scripted_viewer.h"
#include "data/show_timeline.h"
#include "platform/set1_scan_codes.h"
#include "platform/vga/video_timing.h"

namespace velkor {

void ShowTimeline::observe(const FrameSeen& seen) {
  seenLast_ = seen.number;
  if (textScreen_) return;
  if (seen.textMode && dialogue_) {
    textScreen_ = seen.number;
    return;
  }
  if (!dialogue_ && seen.waitingForKey) {
    dialogue_ = seen.number;
    lastKeystrokeFrame_ = seen.number;
  }
  if (seen.keystrokesTaken != keystrokesTaken_) {
    keystrokesTaken_ = seen.keystrokesTaken;
    lastKeystrokeFrame_ = seen.number;
  }
}

DotTime pictureEndOf(std::uint64_t number) {
  return (number - 1) * VideoTiming::kDotsPerFrame + DotTime{VideoTiming::kPictureLines} * VideoTiming::kDotsPerLine;
}

void ShowTimeline::restartFor(std::uint64_t number) {
  dropKeysFrom(pictureEndOf(number));
  std::vector<KeyEvent> kept = std::move(keys_);
  *this = ShowTimeline{};
  keys_ = std::move(kept);
}

void ShowTimeline::dropKeysFrom(DotTime time) {
  std::erase_if(keys_, [time](const KeyEvent& key) { return key.time >= time; });
}

ShowTimeline::Projection ShowTimeline::project() const {
  Projection projection;
  const std::uint64_t next = seenLast_ + 1;
  if (!dialogue_) {
    // The space bar goes down no sooner than the next frame; the first
    // question shows in the frame that reads it.
    projection.dialogue = std::max(kStandardSpaceFrame, next);
    for (int answer = 1; answer <= kDialogueQuestions; ++answer) {
      projection.answers.push_back(projection.dialogue + answer * kAnswerDelayFrames);
    }
  } else {
    projection.dialogue = *dialogue_;
    std::uint64_t answer = lastKeystrokeFrame_;
    for (std::uint64_t taken = keystrokesTaken_; taken < kDialogueQuestions; ++taken) {
      answer = std::max(answer + kAnswerDelayFrames, next);
      projection.answers.push_back(answer);
    }
  }
  const std::uint64_t lastAnswer = projection.answers.empty() ? lastKeystrokeFrame_ : projection.answers.back();
  projection.textScreen = textScreen_.value_or(lastAnswer + kFinalPauseFrames);
  return projection;
}

std::vector<ScriptedKey> ShowTimeline::standardKeysThrough(std::uint64_t last) const {
  if (textScreen_) return {};
  const Projection projection = project();
  std::vector<ScriptedKey> keys;
  if (!dialogue_ && projection.dialogue <= last) keys.push_back({projection.dialogue, set1::kSpace});
  for (const std::uint64_t answer : projection.answers) {
    if (answer <= last) keys.push_back({answer, set1::kEnter});
  }
  return keys;
}

TimelineView ShowTimeline::view(std::uint64_t onScreen) const {
  const Projection projection = project();
  return {.frame = onScreen,
          .lastFrame = projection.textScreen,
          .phases = {{ShowPhase::Noise, 1},
                     {ShowPhase::Hold, 1 + kNoiseFrames},
                     {ShowPhase::TitleScreen, kTitleFrame},
                     {ShowPhase::Dialogue, projection.dialogue},
                     {ShowPhase::TextScreen, projection.textScreen}}};
}

}  // namespace velkor
