// The outputs a run makes of the AdLib card's sound: the synthesiser's
// output as WAV, rendered on a thread of its own, and the register writes
// as VGM and DRO captures, taken as they happen. Each holds the sound of
// the run's clip: the WAV from the sample the clip's start falls on, the
// captures with every register written before it set at their time 0, so
// that they play alone. The show does not loop, so neither capture has a
// loop point.
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/output/clip.h"
#include "app/output/output.h"
#include "app/sound/sound_level.h"
#include "app/sound/sound_settings.h"
#include "platform/opl_port.h"

namespace velkor {

inline constexpr std::string_view kWavOption = "--wav";
inline constexpr std::string_view kVgmOption = "--vgm";
inline constexpr std::string_view kDroOption = "--dro";

// Throws OptionRefused when a WAV, VGM or DRO file of the sound up to frame
// `lastFrame` (named as `limit`) would not fit its format's 32-bit sizes.
void checkSoundFilesFit(const GivenOptions& given, const SoundSettings& sound, std::uint64_t lastFrame,
                        const std::string& limit);

// Each throws std::runtime_error naming the path if it cannot be created.
// The WAV's sound is brought to `level` where one is given.
std::unique_ptr<Output> makeWavOutput(const std::filesystem::path& target, const SoundSettings& sound, const Clip& clip,
                                      OplPort& opl, std::unique_ptr<SoundLevel> level = nullptr);
std::unique_ptr<Output> makeVgmOutput(const std::filesystem::path& target, const Clip& clip, OplPort& opl);
std::unique_ptr<Output> makeDroOutput(const std::filesystem::path& target, const Clip& clip, OplPort& opl);

}  // namespace velkor
