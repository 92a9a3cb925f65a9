// Suggestions for a word typed nearly right: the known word it is nearest
// to, if it is near enough to be what was meant.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velkor {

// The known word `typed` differs from only in case, or by at most a third
// of its letters added, dropped, changed or swapped; the nearest one, the
// first of equals.
std::optional<std::string> nearMiss(std::string_view typed, std::span<const std::string> known);

}  // namespace velkor
