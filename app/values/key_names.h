// The names scripted keys are given by, and their set-1 make codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velkor {

// "space", "enter", "escape", "a".."z", "0".."9", in either case ("Space", "A").
std::optional<std::uint8_t> scanCodeForKeyName(std::string_view name);

}  // namespace velkor
