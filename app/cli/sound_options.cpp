#include "app/cli/sound_options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "app/cli/choice_option.h"
#include "app/cli/help_text.h"
#include "app/cli/options.h"
#include "app/cli/values/decimal.h"
#include "app/cli/values/file_kinds.h"

namespace velkor {

namespace {

constexpr unsigned kLowestRate = 8'000;

std::vector<std::string> emulatorNames() {
  std::vector<std::string> names;
  for (const auto& [name, emulator] : kOplEmulatorNames) names.emplace_back(name);
  return names;
}
constexpr unsigned kHighestRate = 192'000;

}  // namespace

void addSoundOptions(CLI::App& app, SoundOptions& options) {
  app.add_option("--rate", options.sampleRate,
                 withDefault("Sample rate in Hz of --wav and of a song exported as WAV",
                             std::to_string(kOplChipRate) + ", the chip's own"))
      ->type_name("HZ")
      ->transform(decimalIn(kLowestRate, kHighestRate))
      ->group(kSoundGroup);
  app.add_option_function<std::string>(
         "--opl", [&options](const std::string& name) { options.emulator = *oplEmulatorNamed(name); },
         withDefault("OPL emulator for all sound: nuked, woody, ken or satoh",
                     "nuked for files and films, woody for the window's live sound"))
      ->type_name("NAME")
      ->check(oneOf(emulatorNames()))
      ->group(kSoundGroup);
  app.add_option("--export-song", options.exportSong,
                 "Write the song alone to FILE and exit, as the extension asks: .vgm, one pass at the show's tempo"
                 " that VGM players loop; .wav, two passes and a fade through --opl at --rate; .d00, the EdLib"
                 " module as stored, which standalone players play at half tempo, as its header gives 70 ticks a"
                 " second while the show ticks it 140 times")
      ->type_name("FILE")
      ->group(kSoundGroup);
}

void checkSoundOptions(const CLI::App& app, const Options& all) {
  const SoundOptions& options = all.sound;
  if (options.exportSong && !songFileKindFor(*options.exportSong)) {
    throw CLI::ValidationError("--export-song",
                               "writes a " + songFileExtensions() + " file; " + whyOfNoKind(*options.exportSong));
  }
  const bool wavExport = options.exportSong && songFileKindFor(*options.exportSong) == SongFileKind::Wav;
  if (app.get_option("--rate")->count() > 0 && !all.output("--wav") && !wavExport) {
    throw CLI::ValidationError("--rate", "sets the rate of --wav or of a song exported as .wav; give one of them");
  }
}

}  // namespace velkor
