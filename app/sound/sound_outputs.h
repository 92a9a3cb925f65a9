// The outputs a run makes of the AdLib card's sound: the synthesiser's
// output as WAV, rendered on a thread of its own, and the register writes
// as VGM and DRO captures, taken as they happen.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "app/sound/sound_settings.h"
#include "app/output/output.h"
#include "platform/opl_port.h"

namespace velkor {

inline constexpr std::string_view kWavOption = "--wav";
inline constexpr std::string_view kVgmOption = "--vgm";
inline constexpr std::string_view kDroOption = "--dro";

// Each throws std::runtime_error naming the path if it cannot be created.
std::unique_ptr<Output> makeWavOutput(const std::filesystem::path& target, const SoundSettings& sound, OplPort& opl);
std::unique_ptr<Output> makeVgmOutput(const std::filesystem::path& target, OplPort& opl);
std::unique_ptr<Output> makeDroOutput(const std::filesystem::path& target, OplPort& opl);

}  // namespace velkor
