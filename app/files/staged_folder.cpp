#include "app/files/staged_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/files/output_file.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

std::runtime_error failure(const fs::path& path, int error) {
  return std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " + std::strerror(error));
}

// Across file systems a rename cannot go: the file is copied in whole.
void copyInto(const fs::path& from, const fs::path& path) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) throw failure(path, errno);
  OutputFile out(path);
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out.stream());
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  if (!read) throw failure(path, EIO);
  out.commit();
}

}  // namespace

StagedFolder::StagedFolder(fs::path folder) : folder_(std::move(folder)) {
  const RunSignalsHeld held;
  // A name no file has: that of a temporary file, taken over for the folder.
  const Temporary name = createTemporary(folder_);
  if (name.fd < 0) throw failure(folder_, name.error);
  ::close(name.fd);
  ::unlink(name.path.c_str());
  if (::mkdir(name.path.c_str(), 0700) != 0) throw failure(folder_, errno);
  staging_ = name.path;
  listed_ = ListedTemporary(staging_, TemporaryKind::Folder);
}

StagedFolder::~StagedFolder() {
  if (staging_.empty()) return;
  const RunSignalsHeld held;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

void StagedFolder::add(const std::string& name, std::span<const std::uint8_t> bytes) {
  const fs::path staged = staging_ / name;
  const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw failure(folder_ / name, errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(staged.c_str());
      throw failure(folder_ / name, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(staged.c_str());
    throw failure(folder_ / name, error);
  }
  names_.push_back(name);
}

void StagedFolder::publish() {
  for (const std::string& name : names_) {
    const fs::path staged = staging_ / name;
    const fs::path path = folder_ / name;
    struct stat status {};
    const bool link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    const fs::path target = link ? resolveOutputPath(path) : path;
    struct stat targetStatus {};
    const bool regular = ::stat(target.c_str(), &targetStatus) != 0 || S_ISREG(targetStatus.st_mode);
    if (!regular) {
      copyInto(staged, path);  // a stream: written through
    } else if (const RunSignalsHeld held; ::rename(staged.c_str(), target.c_str()) != 0) {
      if (errno != EXDEV) throw failure(path, errno);
      copyInto(staged, target);
    }
  }
  names_.clear();
  const RunSignalsHeld held;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  staging_.clear();
  listed_ = ListedTemporary();
}

}  // namespace velkor
