#include "app/files/output_checks.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "app/files/frame_names.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

std::runtime_error failure(const fs::path& path, const std::string& why) {
  return std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " + why);
}

// Outputs are written beside their final name and renamed into place, so
// the folder must take a new file: try one.
void probeFolder(const fs::path& path, const fs::path& folder) {
  const RunSignalsHeld held;
  const Temporary probe = createTemporary(folder);
  if (probe.fd < 0) throw failure(path, whyNotCreated(path, probe.error));
  ::close(probe.fd);
  ::unlink(probe.path.c_str());
}

bool isRegularOrMissing(const fs::path& resolved) {
  struct stat status {};
  return ::stat(resolved.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// What the outputs checked so far are, by file.
class Claims {
 public:
  Claims() {
    for (const auto& [fd, name] : {std::pair{STDOUT_FILENO, "standard output"}, {STDERR_FILENO, "standard error"}}) {
      struct stat status {};
      if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) claims_[{status.st_dev, status.st_ino, {}}] = name;
    }
  }

  void claim(const char* option, const std::string& who, const FileIdentity& identity) {
    const auto [earlier, added] = claims_.emplace(identity, who);
    if (!added)
      throw OutputRefused(option, (who == option ? "" : who + " ") + "names the same file as " + earlier->second);
  }

 private:
  std::map<FileIdentity, std::string> claims_;
};

fs::path checkFrameFolder(const FrameFolderOutput& frames) {
  const fs::path& folder = *frames.folder;
  if (folder.empty()) throw std::runtime_error("an empty path names no folder");
  std::error_code error;
  if (fs::absolute(folder, error).native().size() >= PATH_MAX) {
    throw std::runtime_error("cannot create " + shellQuoted(folder.native()) + ": " + std::strerror(ENAMETOOLONG));
  }
  const fs::path resolved = resolveOutputPath(folder);
  const fs::file_status status = fs::status(resolved, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status))
      throw std::runtime_error("cannot write into " + shellQuoted(folder.native()) + ": not a directory");
    probeFolder(folder, resolved);
    return resolved;
  }
  // The run creates it, and any folders above it that are missing.
  fs::path existing = resolved.parent_path();
  while (!fs::exists(existing, error) && existing.has_relative_path()) existing = existing.parent_path();
  if (!fs::is_directory(existing, error)) {
    throw std::runtime_error("cannot create " + shellQuoted(folder.native()) + ": " + shellQuoted(existing.native()) +
                             " is not a directory");
  }
  probeFolder(folder, existing);
  return resolved;
}

// The number of the frame named `name`, if it is one the run writes.
std::optional<std::uint64_t> writtenFrameNamed(const std::string& name, const FrameFolderOutput& frames) {
  constexpr std::string_view kPrefix = "frame-";
  if (name.rfind(kPrefix, 0) != 0) return std::nullopt;
  std::uint64_t number = 0;
  for (std::size_t i = kPrefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    if (number > frames.lastFrame) return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  if (number == 0 || number > frames.lastFrame || pngFrameName(number) != name || !frames.writes(number)) {
    return std::nullopt;
  }
  return number;
}

// Whether `resolved` is the name of a frame the run writes into the folder.
bool isWrittenFrame(const fs::path& resolved, const fs::path& folder, const FileIdentity& folderIdentity,
                    const FrameFolderOutput& frames) {
  const bool inFolder = resolved.parent_path() == folder || identityOf(resolved.parent_path()) == folderIdentity;
  return inFolder && writtenFrameNamed(resolved.filename().string(), frames).has_value();
}

}  // namespace

void checkCreatableFile(const fs::path& path, FileAccess access) {
  const fs::path resolved = resolveOutputPath(path);
  checkOutputKind(path, resolved, access);
  if (!isRegularOrMissing(resolved)) return;
  const long longestName = ::pathconf(resolved.parent_path().c_str(), _PC_NAME_MAX);
  if (longestName > 0 && resolved.filename().native().size() > static_cast<std::size_t>(longestName)) {
    throw failure(path, std::strerror(ENAMETOOLONG));
  }
  probeFolder(path, resolved.parent_path());
}

void checkOutputFiles(const std::vector<NamedOutput>& outputs, const FrameFolderOutput& frames) {
  Claims claims;
  std::optional<FileIdentity> frameFolder;
  fs::path frameFolderPath;
  if (frames.folder) {
    try {
      frameFolderPath = checkFrameFolder(frames);
    } catch (const std::runtime_error& error) {
      throw OutputRefused(frames.option, error.what());
    }
    frameFolder = identityOf(frameFolderPath);
    claims.claim(frames.option, frames.option, *frameFolder);
  }
  for (const NamedOutput& output : outputs) {
    if (!output.path) continue;
    fs::path resolved;
    try {
      resolved = resolveOutputPath(*output.path);
    } catch (const std::runtime_error& error) {
      throw OutputRefused(output.option, error.what());
    }
    if (frameFolder && isWrittenFrame(resolved, frameFolderPath, *frameFolder, frames)) {
      throw OutputRefused(output.option, std::string("names the same file as one of the frames of ") + frames.option);
    }
    try {
      checkCreatableFile(*output.path, output.access);
    } catch (const std::runtime_error& error) {
      throw OutputRefused(output.option, error.what());
    }
    claims.claim(output.option, output.option, identityOf(resolved));
  }
  if (!frameFolder) return;
  // Frames the run will write that exist already, as files or links.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(frameFolderPath, error)) {
    const std::string name = entry.path().filename().string();
    if (!writtenFrameNamed(name, frames)) continue;
    fs::path resolved;
    try {
      const bool link = fs::is_symlink(entry.symlink_status(error));
      resolved = link ? resolveOutputPath(entry.path()) : frameFolderPath / name;
      if (link && resolved != frameFolderPath / name &&
          isWrittenFrame(resolved, frameFolderPath, *frameFolder, frames)) {
        throw std::runtime_error(shellQuoted(name) + " names the same file as " +
                                 shellQuoted(resolved.filename().native()) + ", another of the frames");
      }
      checkOutputKind(entry.path(), resolved, FileAccess::Sequential);
      if (link && isRegularOrMissing(resolved)) probeFolder(entry.path(), resolved.parent_path());
    } catch (const std::runtime_error& failure) {
      throw OutputRefused(frames.option, failure.what());
    }
    claims.claim(frames.option, name, identityOf(resolved));
  }
}

}  // namespace velkor
