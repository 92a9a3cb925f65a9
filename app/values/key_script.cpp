#include "app/values/key_script.h"

#include <algorithm>
#include <stdexcept>

#include "app/values/decimal.h"
#include "app/values/key_names.h"
#include "app/quoting/quoted.h"
#include "platform/vga/video_timing.h"

namespace velkor {

std::vector<ScriptedKey> parseKeyScript(std::string_view text) {
  std::vector<ScriptedKey> keys;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
      throw std::invalid_argument(shellQuoted(item) + " is not FRAME:KEY");
    }
    const auto scanCode = scanCodeForKeyName(item.substr(colon + 1));
    if (!scanCode) {
      throw std::invalid_argument("unknown key " + shellQuoted(item.substr(colon + 1)) + " in " + shellQuoted(item) +
                                  " (keys: space, enter, escape, a-z, 0-9)");
    }
    keys.push_back({parseDecimalIn(item.substr(0, colon), 1, kLastFrame, "bad frame number in " + shellQuoted(item),
                                   "frames are counted from 1"),
                    *scanCode});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return keys;
}

std::vector<KeyEvent> keyEventsFor(const std::vector<ScriptedKey>& keys) {
  std::vector<KeyEvent> events;
  for (const ScriptedKey& key : keys) {
    const DotTime down = (key.frame - 1) * VideoTiming::kDotsPerFrame;
    events.push_back({down, key.scanCode});
    events.push_back(
        {down + kKeyHoldFrames * VideoTiming::kDotsPerFrame, static_cast<std::uint8_t>(key.scanCode | kBreakBit)});
  }
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
  return events;
}

}  // namespace velkor
