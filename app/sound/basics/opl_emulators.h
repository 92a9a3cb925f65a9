// The OPL2 emulators AdPlug ships, named as adplay names them, and the rate
// the chip itself makes samples at. Kept apart from the synthesiser, below
// the command line, so that it can name them without linking the emulators.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace velkor {

enum class OplEmulator { Nuked, Woody, Ken, Satoh };

// The chip's own output rate: its 14.318 MHz clock divided by 288.
inline constexpr unsigned kOplChipRate = 49'716;

inline constexpr std::array<std::pair<std::string_view, OplEmulator>, 4> kOplEmulatorNames{{
    {"nuked", OplEmulator::Nuked},
    {"woody", OplEmulator::Woody},
    {"ken", OplEmulator::Ken},
    {"satoh", OplEmulator::Satoh},
}};

constexpr std::optional<OplEmulator> oplEmulatorNamed(std::string_view name) {
  for (const auto& [text, emulator] : kOplEmulatorNames) {
    if (text == name) return emulator;
  }
  return std::nullopt;
}

constexpr std::string_view oplEmulatorName(OplEmulator emulator) {
  for (const auto& [text, candidate] : kOplEmulatorNames) {
    if (candidate == emulator) return text;
  }
  return {};
}

}  // namespace velkor
