// Whole numbers on the command line: decimal digits only, so that "010" is
// ten, and "0x10", " 5", "+5" and "1e3" are not numbers at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor {

// Throws std::invalid_argument saying that `text` is not a number, or that
// it lies outside lowest..highest.
std::uint64_t parseDecimal(std::string_view text, std::uint64_t lowest, std::uint64_t highest);

// A number inside a list: as parseDecimal, but the reason reads
// "CONTEXT: REASON (HINT)".
std::uint64_t parseDecimalIn(std::string_view text, std::uint64_t lowest, std::uint64_t highest,
                             const std::string& context, std::string_view hint);

}  // namespace velkor
