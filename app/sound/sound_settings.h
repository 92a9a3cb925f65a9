// How the show's sound is made: the emulator and rate of the sound files
// and films, the card it is heard on, the loudness of the files, and how
// the song alone is exported as WAV (its passes and fade). Also the song's
// export itself, which runs instead of the show.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "app/options/option_list.h"
#include "app/sound/opl_emulators.h"
#include "app/sound/sound_cards.h"

namespace velkor {

struct SoundSettings {
  // The emulator chosen with --opl, for files, films and live sound alike.
  std::optional<OplEmulator> emulator;
  unsigned sampleRate = kOplChipRate;  // of a WAV file
  SoundCard card = SoundCard::AdLib;   // for all sound, live or in files
  // The integrated loudness in LUFS that WAV files and films are brought
  // to; none keeps the chip's own level.
  std::optional<double> loudness;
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
inline constexpr std::string_view kCardOption = "--card";
inline constexpr std::string_view kLoudnessOption = "--loudness";

void addSoundOptions(OptionList& list, SoundSettings& sound, std::optional<std::filesystem::path>& songExport);

// Throws OptionRefused if --export-song names a kind of file it cannot
// write, or --rate, --card or --loudness has nothing to shape: the card
// shapes the sound heard live (`heardLive`) and every file of rendered
// sound, the loudness only the files. `soundFiles` are the options of the
// outputs that render the sound, WAV and films. (Two outputs naming one
// file are refused with the other outputs' checks.)
void checkSoundSettings(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport,
                        bool heardLive, std::span<const std::string_view> soundFiles);
// Throws OptionRefused if --export-song comes with options it would not
// use: it takes the emulator, rate, card and loudness of a song exported as
// WAV, nothing else.
void checkSongExportAlone(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport);

}  // namespace velkor
