#include "app/sound/sound_settings.h"

#include <string>
#include <vector>

#include "app/sound/song_export.h"
#include "app/sound/sound_outputs.h"
#include "app/values/file_kinds.h"

namespace velkor {

namespace {

constexpr unsigned kLowestRate = 8'000;
constexpr unsigned kHighestRate = 192'000;

}  // namespace

void addSoundOptions(OptionList& list, SoundSettings& sound, std::optional<std::filesystem::path>& songExport) {
  list.number({kRateOption, "HZ",
               withDefault("Sample rate in Hz of --wav and of a song exported as WAV",
                           std::to_string(kOplChipRate) + ", the chip's own"),
               OptionGroup::Sound},
              kLowestRate, kHighestRate, [&sound](std::uint64_t rate) { sound.sampleRate = static_cast<unsigned>(rate); });
  std::vector<std::string> names;
  std::string listed;
  for (const OplEmulatorKind& kind : oplEmulators()) {
    listed += (names.empty() ? "" : names.size() + 1 == oplEmulators().size() ? " or " : ", ") + std::string(kind.name);
    names.emplace_back(kind.name);
  }
  list.choice({kOplOption, "NAME",
               withDefault("OPL emulator for all sound: " + listed,
                           "nuked for files and films, woody for the window's live sound"),
               OptionGroup::Sound},
              names, [&sound](std::size_t index) { sound.emulator = oplEmulators()[index].emulator; });
  list.path({kSongExportOption, "FILE",
             "Write the song alone to FILE and exit, as the extension asks: .vgm, one pass at the show's tempo"
             " that VGM players loop; .wav, two passes and a fade through --opl at --rate; .d00, the EdLib"
             " module as stored, which standalone players play at half tempo, as its header gives 70 ticks a"
             " second while the show ticks it 140 times",
             OptionGroup::Sound},
            songExport);
}

void checkSoundSettings(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport) {
  const std::optional<SongFileKind> kind = songExport ? songFileKindFor(*songExport) : std::nullopt;
  if (songExport && !kind) {
    throw OptionRefused(kSongExportOption, "writes a " + extensionList(kSongFileExtensions) + " file; " +
                                               whyOfNoKind(*songExport));
  }
  const bool wavExport = kind == SongFileKind::Wav;
  if (given.given(kRateOption) && !given.target(kWavOption) && !wavExport) {
    throw OptionRefused(kRateOption, "sets the rate of --wav or of a song exported as .wav; give one of them");
  }
}

void checkSongExportAlone(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport) {
  if (!songExport) return;
  const bool wavExport = songFileKindFor(*songExport) == SongFileKind::Wav;
  for (const std::string& name : given.names()) {
    if (name != kSongExportOption && !(wavExport && (name == kOplOption || name == kRateOption))) {
      throw OptionRefused(kSongExportOption,
                          "writes the song and exits; " + name + " would have no effect");
    }
  }
}

}  // namespace velkor
