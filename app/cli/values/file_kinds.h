// What an output file holds, told by its name's extension (in any case):
// the formats --export-song and --record write.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velkor {

enum class SongFileKind { D00, Vgm, Wav };
enum class FilmKind { Mp4, Matroska, WebM };

// The names of the film kinds, in the order of FilmKind.
inline constexpr std::array<std::string_view, 3> kFilmExtensions{".mp4", ".mkv", ".webm"};

std::optional<SongFileKind> songFileKindFor(const std::filesystem::path& path);
std::optional<FilmKind> filmKindFor(const std::filesystem::path& path);

// The extensions known, for messages: ".d00, .vgm or .wav".
std::string songFileExtensions();
std::string extensionList(std::span<const std::string_view> extensions);

// Whether `path` ends in one of `extensions`, in any case.
bool hasExtensionIn(const std::filesystem::path& path, std::span<const std::string_view> extensions);

// Why `path` is of no kind known, for messages: "NAME is none of them", or
// that it names a folder (it ends in a slash, or in . or ..).
std::string whyOfNoKind(const std::filesystem::path& path);

}  // namespace velkor
