#include "app/film/film_settings.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/picture/picture_look.h"
#include "app/values/decimal.h"
#include "app/values/file_kinds.h"

namespace velkor {

namespace {

constexpr std::uint64_t kSmallestFilmSide = 16;
constexpr std::uint64_t kLargestFilmSide = 8192;

// WIDTHxHEIGHT, both even (4:2:0 colour has one pair for every 2 x 2 pixels);
// throws std::invalid_argument.
PictureSize parseFilmSize(std::string_view text) {
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) throw std::invalid_argument("\"" + std::string(text) + "\" is no WIDTHxHEIGHT");
  PictureSize size;
  for (auto [side, part] : {std::pair{&size.width, text.substr(0, by)}, std::pair{&size.height, text.substr(by + 1)}}) {
    *side =
        static_cast<int>(parseDecimalIn(part, kSmallestFilmSide, kLargestFilmSide, std::string(text), "WIDTHxHEIGHT"));
    if (*side % 2 != 0)
      throw std::invalid_argument(std::string(text) + ": " + std::string(part) +
                                  " is odd; 4:2:0 colour needs even sides");
  }
  return size;
}

}  // namespace

PictureSize filmSize(const FilmSettings& film) { return film.forUpload ? kUploadSize : film.size; }

unsigned filmFramesPerSecond(const FilmSettings& film) {
  return film.framesPerSecond.value_or(film.forUpload ? kUploadFramesPerSecond : 0);
}

RateConversion filmConversion(const FilmSettings& film) { return film.conversion.value_or(kDefaultConversion); }

std::optional<double> filmLoudness(const FilmSettings& film, std::optional<double> loudness) {
  if (loudness || !film.forUpload) return loudness;
  return kUploadLoudness;
}

std::optional<FilmKind> filmKindFor(const std::filesystem::path& path) {
  const std::optional<std::size_t> index = extensionIndex(path, kFilmExtensions);
  if (!index) return std::nullopt;
  return static_cast<FilmKind>(*index);
}

void addFilmOptions(OptionList& list, FilmSettings& film) {
  list.parsed({kFilmSizeOption, "SIZE",
               withDefault("The film's picture, WIDTHxHEIGHT, each even, 16 to 8192: 1600x1200 makes every graphics"
                           " pixel 5x3 and every scan line 3 rows; 3200x2400, for video sites, keeps each pixel's"
                           " 4:2:0 colour its own; other sizes are scaled to the largest 4:3 that fits, the rest black",
                           "1600x1200"),
               OptionGroup::Film},
              [&film](const std::string& text) { film.size = parseFilmSize(text); });
  list.flag({kLosslessOption, "",
             "Make the film a lossless master of its picture and sound: FFV1 video and FLAC sound in .mkv, or"
             " RGB H.264 and ALAC in .mp4",
             OptionGroup::Film},
            film.lossless);
  std::vector<std::string> rates{"70"};
  for (const unsigned rate : kFilmRates) rates.push_back(std::to_string(rate));
  list.choice({kFilmRateOption, "FPS",
               withDefault("The film's frames a second: 70, the adapter's own 70.086, or 60 or 50, which video sites"
                           " play; the sound keeps the show's own time",
                           "70; 60 for --for-upload"),
               OptionGroup::Film},
              rates, [&film](std::size_t index) { film.framesPerSecond = index == 0 ? 0 : kFilmRates[index - 1]; });
  list.choice({kRateConversionOption, "HOW",
               withDefault("How a film at 60 or 50 frames a second gets its frames from the show's 70.086: drop, each"
                           " the show's frame of its time, sharp, the scroller moving in small jumps; blend, the show's"
                           " frames its time covers mixed by their time on screen, the motion even and softer",
                           "blend"),
               OptionGroup::Film},
              {"drop", "blend"},
              [&film](std::size_t index) { film.conversion = index == 0 ? RateConversion::Drop : RateConversion::Blend; });
  list.flag({kForUploadOption, "",
             "Make the film as video sites recommend an upload: 3840x2160 at 60 frames a second, blended, the"
             " picture 4:3 with every scan line 5 rows; H.264 High with 2 B-frames, a closed GOP of half a second and"
             " 53 Mb/s; AAC-LC sound at 48 kHz, 384 kb/s and -14 LUFS; the index at the front (.mp4 only)",
             OptionGroup::Film},
            film.forUpload);
}

void checkFilmSettings(const GivenOptions& given, const FilmSettings& film, Viewer viewer) {
  const std::filesystem::path* target = given.target(kFilmOption);
  if (film.lossless && !target) {
    throw OptionRefused(kLosslessOption, "is a kind of film; give --record FILE.mkv for it");
  }
  if (film.lossless && filmKindFor(*target) == FilmKind::WebM) {
    throw OptionRefused(kLosslessOption, "needs a .mkv or .mp4 film; WebM holds only lossy VP9 and Opus");
  }
  if (film.forUpload) {
    if (!target) throw OptionRefused(kForUploadOption, "makes a film; give --record FILE.mp4 for it");
    if (filmKindFor(*target) != FilmKind::Mp4) {
      throw OptionRefused(kForUploadOption, "makes an .mp4 film, the container video sites recommend");
    }
    for (const std::string_view own : {kFilmSizeOption, kLosslessOption, kIntegerScaleOption}) {
      if (given.given(own)) {
        throw OptionRefused(own, "cannot shape the film of --for-upload, which is 3840x2160 with every scan line"
                                 " 5 rows, in H.264 as the sites ask");
      }
    }
  }
  if (given.given(kRateConversionOption) && filmFramesPerSecond(film) == 0) {
    throw OptionRefused(kRateConversionOption,
                        "converts the frames of a film at 60 or 50 frames a second; give --film-rate 60 or 50");
  }
  if (target) return;
  // Where nobody watches, the picture's look shapes only a film.
  const bool headless = viewer == Viewer::Scripted;
  if (given.given(kFilmSizeOption)) {
    throw OptionRefused(kFilmSizeOption, headless ? "shapes a film; a headless run needs --record for it"
                                                  : "sizes a film; give --record FILE for it");
  }
  if (given.given(kFilmRateOption)) throw OptionRefused(kFilmRateOption, "times a film; give --record FILE for it");
  for (const std::string_view look : kPictureLookOptions) {
    if (headless && given.given(look)) throw OptionRefused(look, "shapes a film; a headless run needs --record for it");
  }
}

}  // namespace velkor
