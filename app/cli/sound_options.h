// The command-line options for the show's sound: the rate and emulator of
// the sound files, and the built-in song's export.
#pragma once

#include <filesystem>
#include <optional>

#include "app/sound/basics/opl_emulators.h"

namespace CLI {
class App;
}

namespace velkor {

struct Options;

struct SoundOptions {
  unsigned sampleRate = kOplChipRate;
  // The emulator chosen with --opl, for files, films and live sound alike.
  std::optional<OplEmulator> emulator;
  std::optional<std::filesystem::path> exportSong;
};

// What files and films are rendered with unless --opl says otherwise.
inline constexpr OplEmulator kDefaultFileEmulator = OplEmulator::Nuked;
// What the window plays live unless --opl says otherwise: a fraction of
// Nuked OPL3's processor time for the same song.
inline constexpr OplEmulator kDefaultLiveEmulator = OplEmulator::Woody;

void addSoundOptions(CLI::App& app, SoundOptions& options);
// After parsing: fails with CLI::ValidationError if --export-song names a
// kind of file it cannot write, or --rate has nothing to set. (Two outputs
// naming one file are refused with the other outputs' checks.)
void checkSoundOptions(const CLI::App& app, const Options& options);

}  // namespace velkor
