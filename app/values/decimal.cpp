#include "app/values/decimal.h"

#include <charconv>
#include <stdexcept>

#include "app/quoting/quoted.h"

namespace velkor {

std::uint64_t parseDecimal(std::string_view text, std::uint64_t lowest, std::uint64_t highest) {
  const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digitsOnly) throw std::invalid_argument(shellQuoted(text) + " is not a number");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || value < lowest || value > highest) {
    throw std::invalid_argument(std::string(text) + " is not in the range " + std::to_string(lowest) + " to " +
                                std::to_string(highest));
  }
  return value;
}

std::uint64_t parseDecimalIn(std::string_view text, std::uint64_t lowest, std::uint64_t highest,
                             const std::string& context, std::string_view hint) {
  try {
    return parseDecimal(text, lowest, highest);
  } catch (const std::invalid_argument& error) {
    throw std::invalid_argument(context + ": " + error.what() + " (" + std::string(hint) + ")");
  }
}

}  // namespace velkor
