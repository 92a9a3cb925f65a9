#include "platform/keyboard_controller.h"

#include <algorithm>

namespace velkor {

void KeyboardController::schedule(const KeyEvent& event) {
  // Keep time order even if events for the same moment come in any order.
  const auto later = std::upper_bound(scheduled_.begin(), scheduled_.end(), event.time,
                                      [](DotTime time, const KeyEvent& e) { return time < e.time; });
  scheduled_.insert(later, event);
}

KeyEvent KeyboardController::takeNextEvent() {
  const KeyEvent event = scheduled_.front();
  scheduled_.pop_front();
  return event;
}

}  // namespace velkor
