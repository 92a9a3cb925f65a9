// The command-line options for the show's sound: files to render it into or
// capture it as, and the built-in song's export.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/opl_synth.h"

namespace CLI {
class App;
}

namespace velkor {

struct SoundOptions {
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> vgm;
  std::optional<std::filesystem::path> dro;
  unsigned sampleRate = OplSynth::kChipRate;
  OplEmulator emulator = OplEmulator::Nuked;
  std::optional<std::filesystem::path> exportSong;
};

void addSoundOptions(CLI::App& app, SoundOptions& options);
// After parsing: fails with CLI::ValidationError if two outputs name one file.
void checkSoundOptions(const SoundOptions& options);

}  // namespace velkor
