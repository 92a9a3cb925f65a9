// Checks, made while the command line is read, that every file it names for
// output can be written, and that no two of them are one file: a run that
// would fail at its end after minutes of work fails at once instead, with
// the option named. Names are compared by the file they lead to (folder,
// links, device and inode), never by their spelling.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/files/output_file.h"

namespace velkor {

// An output the command line names that the run could not write whole:
// `option` names it, and what() says why.
class OutputRefused : public std::runtime_error {
 public:
  OutputRefused(std::string option, const std::string& why) : std::runtime_error(why), option_(std::move(option)) {}
  const std::string& option() const { return option_; }

 private:
  std::string option_;
};

// Throws std::runtime_error saying why `path` cannot be written whole with
// `access`: it is empty, a directory or another kind of file that is never
// replaced, or no file can be created in its folder.
void checkCreatableFile(const std::filesystem::path& path, FileAccess access);

// `path` and `folder` are null when the output is not asked for.
struct NamedOutput {
  const char* option;
  const std::filesystem::path* path;
  FileAccess access = FileAccess::Sequential;
};

// The folder a run writes frames into, and which frame numbers it writes.
struct FrameFolderOutput {
  const char* option = nullptr;
  const std::filesystem::path* folder = nullptr;
  std::function<bool(std::uint64_t)> writes;
  std::uint64_t lastFrame = 0;
};

// Throws OutputRefused naming the option of the first output that
// cannot be written, or that names the same file as another output, one of
// the frames, or the file standard output or error is written to.
void checkOutputFiles(const std::vector<NamedOutput>& outputs, const FrameFolderOutput& frames);

}  // namespace velkor
