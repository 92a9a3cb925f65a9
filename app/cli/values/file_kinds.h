// What an output file holds, told by its name's extension (in any case):
// the formats --export-song and --record write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velkor {

enum class SongFileKind { D00, Vgm, Wav };
enum class FilmKind { Mp4, Matroska, WebM };

std::optional<SongFileKind> songFileKindFor(const std::filesystem::path& path);
std::optional<FilmKind> filmKindFor(const std::filesystem::path& path);

// The extensions known, for messages: ".d00, .vgm or .wav".
std::string songFileExtensions();
std::string filmExtensions();

// Why `path` is of no kind known, for messages: "NAME is none of them", or
// that it names a folder (it ends in a slash, or in . or ..).
std::string whyOfNoKind(const std::filesystem::path& path);

}  // namespace velkor
