// What a film is made as: its kind (told by its name), its picture's size,
// its frame rate and how its frames get there, whether it is a lossless
// master, and whether it is made as video sites ask of an upload. How the
// picture is drawn into it is the picture's look, which the window shares.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/film/film_retiming.h"
#include "app/front_end/front_end.h"
#include "app/options/option_list.h"
#include "app/picture/picture_fit.h"

namespace velkor {

enum class FilmKind { Mp4, Matroska, WebM };

// The names of the film kinds, in the order of FilmKind.
inline constexpr std::array<std::string_view, 3> kFilmExtensions{".mp4", ".mkv", ".webm"};

std::optional<FilmKind> filmKindFor(const std::filesystem::path& path);

struct FilmSettings {
  PictureSize size{1600, 1200};  // every graphics pixel 5 x 3, every scan line 3 rows
  bool lossless = false;
  // Film frames a second, 0 for the adapter's own; none for the default.
  std::optional<unsigned> framesPerSecond;
  std::optional<RateConversion> conversion;  // none for the default
  bool forUpload = false;
};

// The film made as video sites recommend an upload be made (YouTube's
// recommended upload encoding settings): 2160 lines at 60 frames a second,
// the sound at -14 LUFS, as the sites play it. Its picture keeps every scan
// line 5 rows (2000 rows, centred) and is 4:3 in a 16:9 frame.
inline constexpr PictureSize kUploadSize{3840, 2160};
inline constexpr unsigned kUploadFramesPerSecond = 60;
inline constexpr double kUploadLoudness = -14;

// The rates a film may have besides the adapter's, which the sites play.
inline constexpr std::array<unsigned, 2> kFilmRates{60, 50};
// How a film at one of them gets its frames unless told: blended, whose
// motion is even (docs/films-for-upload.md says how the two compare).
inline constexpr RateConversion kDefaultConversion = RateConversion::Blend;

// What a film is made of, its defaults and the upload's resolved.
PictureSize filmSize(const FilmSettings& film);
unsigned filmFramesPerSecond(const FilmSettings& film);  // 0: the adapter's own
RateConversion filmConversion(const FilmSettings& film);
// The loudness of the film's sound: --loudness, or the upload's.
std::optional<double> filmLoudness(const FilmSettings& film, std::optional<double> loudness);

inline constexpr std::string_view kFilmOption = "--record";
inline constexpr std::string_view kFilmSizeOption = "--film-size";
inline constexpr std::string_view kLosslessOption = "--lossless";
inline constexpr std::string_view kFilmRateOption = "--film-rate";
inline constexpr std::string_view kRateConversionOption = "--rate-conversion";
inline constexpr std::string_view kForUploadOption = "--for-upload";

void addFilmOptions(OptionList& list, FilmSettings& film);

// Throws OptionRefused when --lossless has no film that can hold it, what
// shapes a film (its size, rate, and in a run nobody watches the picture's
// look) is given without one, the frames are converted at the adapter's
// own rate, or the upload's film is not an .mp4 or is given a size, a
// lossless picture or whole multiples of its own.
void checkFilmSettings(const GivenOptions& given, const FilmSettings& film, Viewer viewer);

}  // namespace velkor
