// What a film is made as: its kind (told by its name), its picture's size,
// and whether it is a lossless master. How the picture is drawn into it is
// the picture's look, which the window shares.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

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
};

inline constexpr std::string_view kFilmOption = "--record";
inline constexpr std::string_view kFilmSizeOption = "--film-size";
inline constexpr std::string_view kLosslessOption = "--lossless";

void addFilmOptions(OptionList& list, FilmSettings& film);

// Throws OptionRefused when --lossless has no film that can hold it, or
// what shapes a film (its size, and in a run nobody watches the picture's
// look) is given without one.
void checkFilmSettings(const GivenOptions& given, const FilmSettings& film, Viewer viewer);

}  // namespace velkor
