// The OPL2 emulators AdPlug ships, one row each, named as adplay names
// them: how to make a chip of it and the level that brings it to Nuked
// OPL3's loudness. Adding an emulator is one row of oplEmulators().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/opl_port.h"

class Copl;

namespace velkor {

enum class OplEmulator { Nuked, Woody, Ken, Satoh };

// Levels are in 65536ths.
inline constexpr std::int32_t kUnityGain = 65'536;

// A chip whose whole state can be kept and later put back, into it or
// another chip of its kind made at the same rate, which is what lets a seek
// pick the sound up near its moment rather than make all of it again.
// Emulators whose state is partly the library's own, for the whole
// program, cannot.
class KeepableChip {
 public:
  virtual ~KeepableChip() = default;
  virtual std::vector<std::byte> keep() const = 0;
  // `state` is one a chip of this kind and rate kept.
  virtual void putBack(const std::vector<std::byte>& state) = 0;
};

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
