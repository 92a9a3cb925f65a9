// The timeline a run plays along: what it has seen of the show so far (where
// the dialogue began, each question as it appeared, where the text screen
// came), the keys pressed at their times, and past them the standard
// viewer's keys, projected from what it has seen. A seek lands on it; the
// player's seek bar shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/front_end/player.h"
#include "app/values/key_script.h"
#include "platform/keyboard_controller.h"

namespace velkor {

// What the run sees of the machine as a frame ends.
struct FrameSeen {
  std::uint64_t number = 0;
  bool waitingForKey = false;  // the program waits in INT 16h
  std::uint64_t keystrokesTaken = 0;
  bool textMode = false;
};

// When frame `number`'s picture ends; keys typed as it is handed over come then.
DotTime pictureEndOf(std::uint64_t number);

class ShowTimeline {
 public:
  void observe(const FrameSeen& seen);
  void recordKey(const KeyEvent& event) { keys_.push_back(event); }
  // The keys pressed, in the order they were.
  const std::vector<KeyEvent>& keys() const { return keys_; }

  // Back to the start of the show, for a replay up to frame `number`: the
  // keys that came after its picture ended are dropped, and all that was
  // seen is forgotten, to be seen again.
  void restartFor(std::uint64_t number);
  // Forgets the keys pressed from `time` on.
  void dropKeysFrom(DotTime time);

  // The standard viewer's keys after the frame seen last, up to frame `last`.
  std::vector<ScriptedKey> standardKeysThrough(std::uint64_t last) const;

  // The timeline as it stands, with frame `onScreen` on screen.
  TimelineView view(std::uint64_t onScreen) const;

 private:
  struct Projection {
    std::uint64_t dialogue = 0;
    std::vector<std::uint64_t> answers;  // the frames the answers go down, still to come
    std::uint64_t textScreen = 0;
  };
  Projection project() const;

  std::uint64_t seenLast_ = 0;
  std::optional<std::uint64_t> dialogue_;
  std::optional<std::uint64_t> textScreen_;
  std::uint64_t keystrokesTaken_ = 0;
  std::uint64_t lastKeystrokeFrame_ = 0;  // where the dialogue began, or the last answer was taken
  std::vector<KeyEvent> keys_;
};

}  // namespace velkor
