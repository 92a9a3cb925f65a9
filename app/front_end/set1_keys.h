// The host's keys as the PC keyboard's set-1 scan codes. Hosts name keys by
// their position as USB keyboards do (the usage codes of the keyboard page,
// which SDL's scan codes are), as set 1 does, so the mapping follows the key,
// not the host's layout. Grey keys of the enhanced keyboard (arrows, the
// block above them, right Ctrl and Alt, keypad Enter and /) send an E0h
// prefix byte first. Print Screen, Pause and the keys a PC/AT keyboard lacks
// send nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velkor {

struct Set1Key {
  bool extended = false;  // sent after an E0h prefix
  std::uint8_t makeCode = 0;
  friend bool operator==(const Set1Key&, const Set1Key&) = default;
};

// The key at USB keyboard usage `usage`, if a PC/AT keyboard has it.
std::optional<Set1Key> set1KeyForUsage(int usage);

// The bytes the keyboard sends as `key` goes down or comes up, appended to `out`.
void appendSet1Bytes(Set1Key key, bool released, std::vector<std::uint8_t>& out);

}  // namespace velkor
