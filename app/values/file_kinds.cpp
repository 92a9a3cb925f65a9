#include "app/values/file_kinds.h"

#include <filesystem>
#include <string_view>

#include "app/quoting/quoted.h"

namespace velkor {

namespace {

std::string lowerExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace

std::optional<std::size_t> extensionIndex(const std::filesystem::path& path,
                                          std::span<const std::string_view> extensions) {
  const std::string extension = lowerExtension(path);
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    if (extensions[i] == extension) return i;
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

bool hasExtensionIn(const std::filesystem::path& path, std::span<const std::string_view> extensions) {
  return extensionIndex(path, extensions).has_value();
}

std::string whyOfNoKind(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return shellQuoted(path.native()) + " names a folder, not a file";
  return shellQuoted(name.native()) + " is none of them";
}

}  // namespace velkor
