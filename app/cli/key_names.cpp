#include "app/cli/key_names.h"

#include <array>

namespace velkor {

namespace {

// Set-1 make codes of the letters a..z.
constexpr std::array<std::uint8_t, 26> kLetterCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

std::optional<std::uint8_t> scanCodeForKeyName(std::string_view name) {
  if (name == "space") return 0x39;
  if (name == "enter") return 0x1C;
  if (name == "escape") return 0x01;
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return kLetterCodes[static_cast<std::size_t>(c - 'a')];
    if (c == '0') return 0x0B;
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x02 + (c - '1'));
  }
  return std::nullopt;
}

}  // namespace velkor
