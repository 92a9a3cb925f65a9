// How the show's sound is made: the emulator and rate of the sound files
// and films, and how the song alone is exported as WAV (its passes and
// fade). Also the song's export itself, which runs instead of the show.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/options/option_list.h"
#include "app/sound/opl_emulators.h"

namespace velkor {

struct SoundSettings {
  // The emulator chosen with --opl, for files, films and live sound alike.
  std::optional<OplEmulator> emulator;
  unsigned sampleRate = kOplChipRate;  // of a WAV file
  // The song exported as WAV: the passes played, then a fade of this long.
  unsigned songPasses = 2;
  unsigned songFadeSeconds = 10;
};

// What files and films are rendered with unless --opl says otherwise.
inline constexpr OplEmulator kDefaultFileEmulator = OplEmulator::Nuked;
// What the window plays live unless --opl says otherwise: a fraction of
// Nuked OPL3's processor time for the same song.
inline constexpr OplEmulator kDefaultLiveEmulator = OplEmulator::Woody;

inline constexpr std::string_view kOplOption = "--opl";
inline constexpr std::string_view kRateOption = "--rate";
inline constexpr std::string_view kSongExportOption = "--export-song";

void addSoundOptions(OptionList& list, SoundSettings& sound, std::optional<std::filesystem::path>& songExport);

// Throws OptionRefused if --export-song names a kind of file it cannot
// write, or --rate has nothing to set. (Two outputs naming one file are
// refused with the other outputs' checks.)
void checkSoundSettings(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport);
// Throws OptionRefused if --export-song comes with options it would not
// use: it takes the emulator and rate of a song exported as WAV, nothing
// else.
void checkSongExportAlone(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport);

}  // namespace velkor
