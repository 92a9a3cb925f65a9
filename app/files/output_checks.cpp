#include "app/files/output_checks.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace velkor {

void checkCreatableFile(const std::filesystem::path& path) {
  const auto failure = [&path](const std::string& why) {
    return std::runtime_error("cannot write " + path.string() + ": " + why);
  };
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) throw failure("it is a directory");
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw failure("it is not a regular file");
  }
  // Outputs are written beside their final name and renamed into place, so
  // the directory must take a new file: try one.
  std::filesystem::path probe = path;
  probe += ".probe-" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw failure(std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
}

void checkOutputFiles(const std::vector<NamedOutput>& outputs) {
  std::vector<std::pair<const char*, std::filesystem::path>> seen;
  for (const auto& [option, path] : outputs) {
    if (!*path) continue;
    try {
      checkCreatableFile(**path);
    } catch (const std::runtime_error& error) {
      throw CLI::ValidationError(option, error.what());
    }
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(**path, error);
    if (error) canonical = **path;
    for (const auto& [earlier, earlierPath] : seen) {
      if (earlierPath == canonical) {
        throw CLI::ValidationError(option, std::string("names the same file as ") + earlier);
      }
    }
    seen.emplace_back(option, std::move(canonical));
  }
}

}  // namespace velkor
