#include "app/film/film_settings.h"

#include <stdexcept>
#include <string>
#include <utility>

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
}

void checkFilmSettings(const GivenOptions& given, const FilmSettings& film, Viewer viewer) {
  const std::filesystem::path* target = given.target(kFilmOption);
  if (film.lossless && !target) {
    throw OptionRefused(kLosslessOption, "is a kind of film; give --record FILE.mkv for it");
  }
  if (film.lossless && filmKindFor(*target) == FilmKind::WebM) {
    throw OptionRefused(kLosslessOption, "needs a .mkv or .mp4 film; WebM holds only lossy VP9 and Opus");
  }
  if (target) return;
  // Where nobody watches, the picture's look shapes only a film.
  const bool headless = viewer == Viewer::Scripted;
  if (given.given(kFilmSizeOption)) {
    throw OptionRefused(kFilmSizeOption, headless ? "shapes a film; a headless run needs --record for it"
                                                  : "sizes a film; give --record FILE for it");
  }
  for (const std::string_view look : kPictureLookOptions) {
    if (headless && given.given(look)) throw OptionRefused(look, "shapes a film; a headless run needs --record for it");
  }
}

}  // namespace velkor
