// A scripted viewer: keys pressed at given frames, each held for six frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard_controller.h"

namespace velkor {

struct ScriptedKey {
  std::uint64_t frame = 0;  // the key goes down as this frame's picture starts
  std::uint8_t scanCode = 0;
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

inline constexpr std::uint64_t kKeyHoldFrames = 6;
// The last frame a command line may name, in a key script or --frames: the
// dot times of its events stay far from overflow.
inline constexpr std::uint64_t kLastFrame = std::uint64_t{1} << 40;

// Parses "FRAME:KEY[,FRAME:KEY...]". Throws std::invalid_argument with a
// message naming the faulty item.
std::vector<ScriptedKey> parseKeyScript(std::string_view text);

// The press and release events of a script, in time order.
std::vector<KeyEvent> keyEventsFor(const std::vector<ScriptedKey>& keys);

}  // namespace velkor
