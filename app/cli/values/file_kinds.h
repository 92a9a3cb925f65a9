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

}  // namespace velkor
