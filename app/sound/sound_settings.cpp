#include "app/sound/sound_settings.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sound/song_export.h"
#include "app/sound/sound_outputs.h"
#include "app/values/file_kinds.h"

namespace velkor {

namespace {

constexpr unsigned kLowestRate = 8'000;
constexpr unsigned kHighestRate = 192'000;
// Quieter than -70 LUFS is near silence (BS.1770's own gate); louder than 0
// would clip most sound.
constexpr double kQuietestLoudness = -70;
constexpr double kLoudestLoudness = 0;

// "A, B or C" of the names.
template <typename Rows, typename Name>
std::string listed(const Rows& rows, Name name) {
  std::string text;
  std::size_t count = 0;
  for (const auto& row : rows) {
    text += (count == 0 ? "" : count + 1 == std::size(rows) ? " or " : ", ") + std::string(name(row));
    ++count;
  }
  return text;
}

// LUFS as people write it: "-14", "-23.5", digits and a point alone (no
// locale's comma, no exponent); throws std::invalid_argument.
double parseLoudness(const std::string& text) {
  const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
  const auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) || (point != std::string_view::npos && fraction.empty()) ||
      whole.size() > 3) {
    throw std::invalid_argument("\"" + text + "\" is no loudness in LUFS, such as -14");
  }
  double value = 0;
  for (const char c : whole) value = value * 10 + (c - '0');
  double scale = 1;
  for (const char c : fraction) value += (c - '0') * (scale /= 10);
  if (text.starts_with('-')) value = -value;
  if (value < kQuietestLoudness || value > kLoudestLoudness) {
    throw std::invalid_argument(text + " LUFS is outside " + std::to_string(static_cast<int>(kQuietestLoudness)) +
                                " to " + std::to_string(static_cast<int>(kLoudestLoudness)));
  }
  return value;
}

}  // namespace

void addSoundOptions(OptionList& list, SoundSettings& sound, std::optional<std::filesystem::path>& songExport) {
  list.number({kRateOption, "HZ",
               withDefault("Sample rate in Hz of --wav and of a song exported as WAV",
                           std::to_string(kOplChipRate) + ", the chip's own"),
               OptionGroup::Sound},
              kLowestRate, kHighestRate, [&sound](std::uint64_t rate) { sound.sampleRate = static_cast<unsigned>(rate); });
  std::vector<std::string> names;
  for (const OplEmulatorKind& kind : oplEmulators()) names.emplace_back(kind.name);
  list.choice({kOplOption, "NAME",
               withDefault("OPL emulator for all sound: " + listed(oplEmulators(), [](const auto& kind) { return kind.name; }),
                           "nuked for files and films, woody for the window's live sound"),
               OptionGroup::Sound},
              names, [&sound](std::size_t index) { sound.emulator = oplEmulators()[index].emulator; });
  std::vector<std::string> cards;
  for (const SoundCardKind& kind : soundCards()) cards.emplace_back(kind.name);
  const auto cardSaid = [](const SoundCardKind& kind) {
    return std::string(kind.name) + " (" + std::string(kind.title) +
           (kind.lowPassHz == 0 ? ", no output filter"
                                : ", a first-order low-pass at " + std::to_string(kind.lowPassHz / 1000) + " kHz") +
           ")";
  };
  list.choice({kCardOption, "NAME",
               withDefault("The card the chip is heard on, for the window's sound, --wav and films (not --vgm or --dro,"
                           " which hold the chip's registers): " + listed(soundCards(), cardSaid),
                           std::string(soundCards().front().name)),
               OptionGroup::Sound},
              cards, [&sound](std::size_t index) { sound.card = soundCards()[index].card; });
  list.parsed({kLoudnessOption, "LUFS",
               withDefault("Bring --wav and films to this integrated loudness (ITU-R BS.1770, as video sites measure it),"
                           " -70 to 0, with one gain for the whole file and the true peak held at or under -1 dBTP",
                           "the chip's own level, about -19 LUFS; -14 for --for-upload"),
               OptionGroup::Sound},
              [&sound](const std::string& text) { sound.loudness = parseLoudness(text); });
  list.path({kSongExportOption, "FILE",
             "Write the song alone to FILE and exit, as the extension asks: .vgm, one pass at the show's tempo"
             " that VGM players loop; .wav, two passes and a fade through --opl at --rate; .d00, the EdLib"
             " module as stored, which standalone players play at half tempo, as its header gives 70 ticks a"
             " second while the show ticks it 140 times",
             OptionGroup::Sound},
            songExport);
}

void checkSoundSettings(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport,
                        bool heardLive, std::span<const std::string_view> soundFiles) {
  const std::optional<SongFileKind> kind = songExport ? songFileKindFor(*songExport) : std::nullopt;
  if (songExport && !kind) {
    throw OptionRefused(kSongExportOption, "writes a " + extensionList(kSongFileExtensions) + " file; " +
                                               whyOfNoKind(*songExport));
  }
  const bool wavExport = kind == SongFileKind::Wav;
  if (given.given(kRateOption) && !given.target(kWavOption) && !wavExport) {
    throw OptionRefused(kRateOption, "sets the rate of --wav or of a song exported as .wav; give one of them");
  }
  bool rendered = wavExport;
  for (const std::string_view option : soundFiles) rendered = rendered || given.target(option);
  std::string files;
  for (const std::string_view option : soundFiles) files += std::string(option) + ", ";
  if (given.given(kCardOption) && !rendered && !heardLive) {
    throw OptionRefused(kCardOption, "shapes the sound of the window, " + files +
                                         "and a song exported as .wav; --vgm and --dro hold the chip's registers");
  }
  if (given.given(kLoudnessOption) && !rendered) {
    throw OptionRefused(kLoudnessOption, "sets the loudness of a file of the sound; give " + files +
                                             "or --export-song FILE.wav");
  }
}

void checkSongExportAlone(const GivenOptions& given, const std::optional<std::filesystem::path>& songExport) {
  if (!songExport) return;
  const bool wavExport = songFileKindFor(*songExport) == SongFileKind::Wav;
  for (const std::string& name : given.names()) {
    const bool shapesWav = name == kOplOption || name == kRateOption || name == kCardOption || name == kLoudnessOption;
    if (name != kSongExportOption && !(wavExport && shapesWav)) {
      throw OptionRefused(kSongExportOption,
                          "writes the song and exits; " + name + " would have no effect");
    }
  }
}

}  // namespace velkor
