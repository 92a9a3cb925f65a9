// What an output file holds, told by its name's extension in any case: the
// rooms that write several kinds of file name theirs (a film's, the song's)
// and read them through these.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velkor {

// Which of `extensions` ("mp4" as ".mp4") `path` ends in, in any case.
std::optional<std::size_t> extensionIndex(const std::filesystem::path& path,
                                          std::span<const std::string_view> extensions);
bool hasExtensionIn(const std::filesystem::path& path, std::span<const std::string_view> extensions);

// The extensions, for messages: ".d00, .vgm or .wav".
std::string extensionList(std::span<const std::string_view> extensions);

// Why `path` is of no kind known, for messages: "NAME is none of them", or
// that it names a folder (it ends in a slash, or in . or ..).
std::string whyOfNoKind(const std::filesystem::path& path);

}  // namespace velkor
