// Checks, made while the command line is read, that every file it names for
// output can be created: a run that would fail at its end after minutes of
// work fails at once instead, with the option named.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace velkor {

// Throws std::runtime_error saying why `path` cannot be written whole: it is
// a directory or another non-regular file (a device is never replaced), or
// no file can be created in its directory.
void checkCreatableFile(const std::filesystem::path& path);

using NamedOutput = std::pair<const char*, const std::optional<std::filesystem::path>*>;

// Fails with CLI::ValidationError naming the option of the first output
// that cannot be created, or of one that names the same file as another.
void checkOutputFiles(const std::vector<NamedOutput>& outputs);

}  // namespace velkor
