#include "app/files/staged_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/files/commit_together.h"
#include "app/files/output_file.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

std::runtime_error failure(const fs::path& path, const std::string& why) {
  return std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " + why);
}

std::runtime_error failure(const fs::path& path, int error) { return failure(path, std::strerror(error)); }

// Across file systems a rename cannot go: the file is copied in whole.
void copyInto(const fs::path& from, const fs::path& path) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) throw failure(path, errno);
  OutputFile out(path);
  char buffer[1 << 16];
  // Results of fwrite are not looked at here, because commit() reports any write that failed.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out.stream());
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  // Thrown before commit(), so a regular target keeps its old content and the partial copy is
  // removed with `out`.
  if (!read) throw failure(path, EIO);
  out.commit();
}

}  // namespace

StagedFolder::StagedFolder(fs::path folder) : folder_(std::move(folder)), made_(folder_) {
  folderFd_ = openFolder(folder_);
  if (folderFd_.get() < 0) throw failure(folder_, errno);
  const RunSignalsHeld held;
  // A name no file has: that of a temporary file, taken over for the folder.
  const Temporary name = createTemporary(folder_, folderFd_.get());
  if (name.fd < 0) throw failure(folder_, name.error);
  ::close(name.fd);
  const std::string staging = name.path.filename();
  ::unlinkat(folderFd_.get(), staging.c_str(), 0);
  if (::mkdirat(folderFd_.get(), staging.c_str(), 0700) != 0) throw failure(folder_, errno);
  staging_ = staging;
  listed_ = ListedTemporary(folderFd_.get(), staging_, TemporaryKind::Folder);
}

void StagedFolder::removeStaging() {
  const RunSignalsHeld held;
  removeTemporaryFolder(folderFd_.get(), staging_.c_str());
  // An empty name makes published() true and keeps the destructor from removing the folder a
  // second time.
  staging_.clear();
  listed_ = ListedTemporary();
}

StagedFolder::~StagedFolder() {
  if (!staging_.empty()) removeStaging();
}

void StagedFolder::add(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string staged = staging_ + "/" + name;
  // O_EXCL makes adding the same name twice an error instead of overwriting the first file.
  const int fd = ::openat(folderFd_.get(), staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw failure(folder_ / name, errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlinkat(folderFd_.get(), staged.c_str(), 0);
      throw failure(folder_ / name, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlinkat(folderFd_.get(), staged.c_str(), 0);
    throw failure(folder_ / name, error);
  }
  // Recorded only after a successful close, so publish() meets only files that were written whole.
  names_.push_back(name);
}

namespace {

// Every name in the folder, read once for the whole publish; empty where it
// cannot be read, which only takes every file the careful way.
std::unordered_set<std::string> namesIn(int folder) {
  std::unordered_set<std::string> names;
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) names.emplace(entry->d_name);
  ::closedir(listing);
  return names;
}

}  // namespace

void StagedFolder::publishOne(const std::string& name) {
  const std::string staged = staging_ + "/" + name;
  const fs::path path = folder_ / name;
  struct stat status {};
  const bool link =
      ::fstatat(folderFd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
  const fs::path target = link ? resolveOutputPath(path) : path;
  struct stat targetStatus {};
  const bool regular = ::stat(target.c_str(), &targetStatus) != 0 || S_ISREG(targetStatus.st_mode);
  if (!regular) {
    copyInto(folder_ / staged, path);  // a stream: written through
    return;
  }
  const int toFolder = link ? AT_FDCWD : folderFd_.get();
  const std::string to = link ? target.native() : name;
  if (::fstatat(toFolder, to.c_str(), &targetStatus, AT_SYMLINK_NOFOLLOW) == 0) {
    const int fd = ::openat(folderFd_.get(), staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int error = fd < 0 ? errno : keepModeAndOwner(fd, toFolder, to);
    if (fd >= 0) ::close(fd);
    if (error != 0) throw failure(path, error);
  }
  if (const int error = renameIntoPlace(folderFd_.get(), staged, toFolder, to); error != 0) {
    if (error != EXDEV) throw failure(path, error);
    copyInto(folder_ / staged, target);
  }
}

void StagedFolder::publish() {
  if (!stillAt(folderFd_.get(), folder_)) throw failure(folder_, "it was moved or removed while the run wrote into it");
  // Names the folder did not hold when it was read go in with one rename
  // each that replaces nothing; the others, or one that has come since,
  // the careful way: through a link, keeping the file replaced.
  const std::unordered_set<std::string> present = namesIn(folderFd_.get());
  const std::span<const std::string> names(names_);
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = at;
    while (end < names.size() && !present.contains(names[end])) ++end;
    if (end > at) {
      int error = 0;
      at += renameNewIntoPlace(folderFd_.get(), staging_, names.subspan(at, end - at), error);
      if (error != 0 && error != EEXIST && error != EINVAL) throw failure(folder_ / names[at], error);
      if (error == 0) continue;
    }
    publishOne(names[at++]);
  }
  names_.clear();
  removeStaging();
  // Noted in the commit before they stop being temporaries.
  for (const fs::path& level : made_.paths()) keepMadeFolder(level);
  made_.keep();
}

}  // namespace velkor
