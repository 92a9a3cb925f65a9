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

}  // namespace

std::optional<SongFileKind> songFileKindFor(const std::filesystem::path& path) { return kindFor(kSongFiles, path); }

std::optional<FilmKind> filmKindFor(const std::filesystem::path& path) {
  const std::string extension = lowerExtension(path);
  for (std::size_t i = 0; i < kFilmExtensions.size(); ++i) {
    if (kFilmExtensions[i] == extension) return static_cast<FilmKind>(i);
  }
  return std::nullopt;
}

std::string extensionList(std::span<const std::string_view> extensions) {
  std::string list;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    if (i > 0) list += i + 1 == extensions.size() ? " or " : ", ";
    list += extensions[i];
  }
  return list;
}

std::string songFileExtensions() {
  std::array<std::string_view, kSongFiles.size()> names;
  for (std::size_t i = 0; i < kSongFiles.size(); ++i) names[i] = kSongFiles[i].first;
  return extensionList(names);
}

bool hasExtensionIn(const std::filesystem::path& path, std::span<const std::string_view> extensions) {
  const std::string extension = lowerExtension(path);
  for (std::string_view candidate : extensions) {
    if (candidate == extension) return true;
  }
  return false;
}

std::string whyOfNoKind(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return shellQuoted(path.native()) + " names a folder, not a file";
  return shellQuoted(name.native()) + " is none of them";
}

}  // namespace velkor
