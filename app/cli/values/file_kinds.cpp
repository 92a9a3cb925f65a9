#include "app/cli/values/file_kinds.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "app/quoting/quoted.h"

namespace velkor {

namespace {

constexpr std::array<std::pair<std::string_view, SongFileKind>, 3> kSongFiles{{
    {".d00", SongFileKind::D00},
    {".vgm", SongFileKind::Vgm},
    {".wav", SongFileKind::Wav},
}};

constexpr std::array<std::pair<std::string_view, FilmKind>, 3> kFilms{{
    {".mp4", FilmKind::Mp4},
    {".mkv", FilmKind::Matroska},
    {".webm", FilmKind::WebM},
}};

std::string lowerExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

template <typename Kind, std::size_t N>
std::optional<Kind> kindFor(const std::array<std::pair<std::string_view, Kind>, N>& table,
                            const std::filesystem::path& path) {
  const std::string extension = lowerExtension(path);
  for (const auto& [name, kind] : table) {
    if (name == extension) return kind;
  }
  return std::nullopt;
}

template <typename Kind, std::size_t N>
std::string extensionList(const std::array<std::pair<std::string_view, Kind>, N>& table) {
  std::string list;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += table[i].first;
  }
  return list;
}

}  // namespace

std::optional<SongFileKind> songFileKindFor(const std::filesystem::path& path) { return kindFor(kSongFiles, path); }
std::optional<FilmKind> filmKindFor(const std::filesystem::path& path) { return kindFor(kFilms, path); }
std::string songFileExtensions() { return extensionList(kSongFiles); }
std::string filmExtensions() { return extensionList(kFilms); }

std::string whyOfNoKind(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return shellQuoted(path.native()) + " names a folder, not a file";
  return shellQuoted(name.native()) + " is none of them";
}

}  // namespace velkor
