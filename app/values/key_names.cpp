#include "app/values/key_names.h"

#include <array>
#include <string>

#include "platform/set1_scan_codes.h"

namespace velkor {

namespace {

constexpr std::array<std::uint8_t, 26> kLetterCodes = {
    set1::kA, set1::kB, set1::kC, set1::kD, set1::kE, set1::kF, set1::kG, set1::kH, set1::kI,
    set1::kJ, set1::kK, set1::kL, set1::kM, set1::kN, set1::kO, set1::kP, set1::kQ, set1::kR,
    set1::kS, set1::kT, set1::kU, set1::kV, set1::kW, set1::kX, set1::kY, set1::kZ};

// ASCII alone: no other letter folds onto a key's name.
std::string lowerCase(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<std::uint8_t> scanCodeForKeyName(std::string_view given) {
  const std::string name = lowerCase(given);
  if (name == "space") return set1::kSpace;
  if (name == "enter") return set1::kEnter;
  if (name == "escape") return set1::kEscape;
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return kLetterCodes[static_cast<std::size_t>(c - 'a')];
    if (c >= '0' && c <= '9') return set1::digit(c - '0');
  }
  return std::nullopt;
}

}  // namespace velkor
