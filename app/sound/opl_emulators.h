// The OPL2 emulators AdPlug ships, one row each, named as adplay names
// them: how to make a chip of it and the level that brings it to Nuked
// OPL3's loudness. Adding an emulator is one row of oplEmulators().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

class Copl;

namespace velkor {

enum class OplEmulator { Nuked, Woody, Ken, Satoh };

// The chip's own output rate: its 14.318 MHz clock divided by 288.
inline constexpr unsigned kOplChipRate = 49'716;

// Levels are in 65536ths.
inline constexpr std::int32_t kUnityGain = 65'536;

struct OplEmulatorKind {
  OplEmulator emulator;
  std::string_view name;
  std::int32_t gain;
  std::unique_ptr<Copl> (*makeChip)(unsigned sampleRate);
};

std::span<const OplEmulatorKind> oplEmulators();
const OplEmulatorKind& oplEmulatorKind(OplEmulator emulator);
std::optional<OplEmulator> oplEmulatorNamed(std::string_view name);
std::string_view oplEmulatorName(OplEmulator emulator);

}  // namespace velkor
