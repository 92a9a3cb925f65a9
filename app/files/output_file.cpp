#include "app/files/output_file.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/files/commit_together.h"
#include "app/process_end/process_end.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one name.
constexpr int kMostLinks = 40;
constexpr int kCreateAttempts = 100;

std::runtime_error failure(const fs::path& path, const std::string& what) {
  return std::runtime_error("cannot write " + shellQuoted(path.native()) + ": " + what);
}

// The filesystem library's calls that report through an error code report
// memory that ran out as one too: that is no fault of the path.
[[noreturn]] void failWith(const fs::path& path, const std::error_code& error) {
  if (error == std::errc::not_enough_memory) throw std::bad_alloc();
  throw failure(path, error.message());
}

}  // namespace

std::string whyNotCreated(const fs::path& path, int error) {
  std::error_code ignored;
  const fs::path folder = path.parent_path();
  if (error == ENOENT && !folder.empty() && !fs::exists(folder, ignored)) {
    return "there is no folder " + shellQuoted(folder.native());
  }
  return std::strerror(error);
}

namespace {

bool isStream(const struct stat& status) { return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode); }

// The stream writes through these, which keep the first error the system
// reported, so that a full disk is named as such at the end.
ssize_t writeAll(void* cookie, const char* bytes, std::size_t size) {
  auto* file = static_cast<OutputFile::Descriptor*>(cookie);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(file->fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (file->error == 0) file->error = n < 0 ? errno : EIO;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

int seekTo(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<OutputFile::Descriptor*>(cookie);
  const off64_t at = ::lseek64(file->fd, *offset, whence);
  if (at < 0) {
    if (file->error == 0) file->error = errno;
    return -1;
  }
  *offset = at;
  return 0;
}

}  // namespace

fs::path resolveOutputPath(const fs::path& path) {
  if (path.empty()) throw std::runtime_error("an empty path names no file");
  std::error_code error;
  fs::path current = fs::absolute(path, error);
  if (error) failWith(path, error);
  for (int link = 0; link <= kMostLinks; ++link) {
    const fs::path name = current.filename();
    if (name.empty() || name == "." || name == "..") return fs::weakly_canonical(current, error);
    const fs::path folder = fs::weakly_canonical(current.parent_path(), error);
    if (error) failWith(path, error);
    current = folder / name;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    // A link to a pipe or device (such as /dev/stdout) is opened through;
    // /proc's links to them name no path.
    struct stat status {};
    if (::stat(current.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
      return current;
    }
    const fs::path target = fs::read_symlink(current, error);
    if (error) failWith(path, error);
    current = target.is_absolute() ? target : folder / target;
  }
  if (fs::is_symlink(fs::symlink_status(current, error))) throw failure(path, std::strerror(ELOOP));
  // The text of a link in /proc may name no file (one deleted, say): the
  // path found must be the file the name opens.
  struct stat named {};
  struct stat found {};
  if (::stat(path.c_str(), &named) == 0 &&
      (::stat(current.c_str(), &found) != 0 || found.st_dev != named.st_dev || found.st_ino != named.st_ino)) {
    throw failure(path, "it leads to a file with no name");
  }
  return current;
}

FileIdentity identityOf(const fs::path& resolved) {
  struct stat status {};
  if (::stat(resolved.c_str(), &status) == 0) return {status.st_dev, status.st_ino, {}};
  if (::stat(resolved.parent_path().c_str(), &status) == 0) {
    return {status.st_dev, status.st_ino, resolved.filename().string()};
  }
  return {0, 0, resolved.string()};
}

void checkOutputKind(const fs::path& path, const fs::path& resolved, FileAccess access) {
  struct stat status {};
  if (::stat(resolved.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) throw failure(path, "it is a directory");
  if (S_ISREG(status.st_mode)) return;
  if (!isStream(status)) throw failure(path, "it is not a regular file, pipe or character device");
  if (access == FileAccess::Rewound) {
    throw failure(path, "it is a pipe or device, and this file must be rewound to be completed");
  }
}

Temporary createTemporary(const fs::path& folder, int folderFd) {
  Temporary temporary;
  for (int attempt = 0;; ++attempt) {
    const std::string name = newTemporaryName();
    const std::string opened = folderFd == AT_FDCWD ? (folder / name).native() : name;
    // Open for reading too: a file brought to a level at the end reads its
    // own samples back.
    const int fd = ::openat(folderFd, opened.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      try {
        temporary.listed = ListedTemporary(folderFd, opened);
      } catch (const std::runtime_error&) {
        ::close(fd);
        ::unlinkat(folderFd, opened.c_str(), 0);
        throw;
      }
      temporary.fd = fd;
      temporary.path = folder / name;
      return temporary;
    }
    if (errno != EEXIST || attempt == kCreateAttempts) {
      temporary.error = errno;
      return temporary;
    }
  }
}

int keepModeAndOwner(int fd, int folder, const std::string& name) {
  struct stat replaced {};
  if (::fstatat(folder, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode)) return 0;
  struct stat made {};
  if (::fstat(fd, &made) != 0) return errno;
  // As sed -i does: the owner where the system allows it, else the group;
  // the set-user and set-group bits only with both.
  bool ownerKept = made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid;
  if (!ownerKept) {
    ownerKept = ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
    // Else the group alone, which an owner may give among his own groups.
    [[maybe_unused]] const bool groupKept = ownerKept || ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0;
  }
  const mode_t mode = replaced.st_mode & (ownerKept ? 07777 : 01777);
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

bool stillAt(int folder, const fs::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(folder, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

OutputFile::OutputFile(fs::path path, FileAccess access) : path_(std::move(path)) {
  target_ = resolveOutputPath(path_);
  checkOutputKind(path_, target_, access);
  struct stat status {};
  if (::stat(target_.c_str(), &status) == 0 && isStream(status)) {
    // A blocking open: a FIFO waits for its reader, or for a signal that
    // ends the run.
    while ((descriptor_.fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR &&
           endingSignal() == 0) {
    }
    if (descriptor_.fd < 0 && errno == EINTR)
      throw WaitInterrupted(failure(path_, "interrupted while waiting to open it").what());
    if (descriptor_.fd < 0) fail(errno);
  } else {
    folder_ = openFolder(target_.parent_path());
    if (folder_.get() < 0) throw failure(path_, whyNotCreated(path_, errno));
    const RunSignalsHeld held;
    Temporary temporary = createTemporary(target_.parent_path(), folder_.get());
    if (temporary.fd < 0) throw failure(path_, whyNotCreated(path_, temporary.error));
    descriptor_.fd = temporary.fd;
    temporary_ = temporary.path.filename();
    listed_ = std::move(temporary.listed);
  }
  stream_ = ::fopencookie(&descriptor_, "wb", {nullptr, writeAll, seekTo, nullptr});
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(descriptor_.fd);
    if (!temporary_.empty()) ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    fail(error);
  }
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (descriptor_.fd >= 0) ::close(descriptor_.fd);
  if (!temporary_.empty()) {
    // By the folder's descriptor: wherever it has been moved meanwhile.
    const RunSignalsHeld held;
    ::unlinkat(folder_.get(), temporary_.c_str(), 0);
  }
}

void OutputFile::fail(int error) const { throw failure(path_, std::strerror(error)); }

void OutputFile::rewind() {
  if (std::fseek(stream_, 0, SEEK_SET) != 0) fail(descriptor_.error != 0 ? descriptor_.error : errno);
}

void OutputFile::finish() {
  if (finished_) return;
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  std::fclose(std::exchange(stream_, nullptr));
  const int kept = temporary_.empty() ? 0 : keepModeAndOwner(descriptor_.fd, folder_.get(), target_.filename());
  const bool closed = ::close(std::exchange(descriptor_.fd, -1)) == 0;
  if (!written) fail(descriptor_.error != 0 ? descriptor_.error : EIO);
  if (kept != 0) fail(kept);
  if (!closed) fail(errno);
  finished_ = true;
}

void OutputFile::publish() {
  finish();
  if (temporary_.empty()) return;
  if (!stillAt(folder_.get(), target_.parent_path())) {
    throw failure(path_, "its folder was moved or removed while the file was written");
  }
  if (const int error = renameIntoPlace(folder_.get(), temporary_, folder_.get(), target_.filename()); error != 0) {
    fail(error);
  }
  temporary_.clear();
  listed_ = ListedTemporary();
}

void checkMakeableDirectory(const fs::path& directory) {
  std::error_code error;
  if (fs::exists(directory, error)) {
    if (!fs::is_directory(directory, error)) {
      throw std::runtime_error("cannot write into " + shellQuoted(directory.native()) + ": not a directory");
    }
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      throw std::runtime_error("cannot write into " + shellQuoted(directory.native()) + ": " + std::strerror(errno));
    }
    return;
  }
  fs::path existing = fs::absolute(directory, error).parent_path();
  while (!fs::exists(existing, error) && existing.has_relative_path()) existing = existing.parent_path();
  if (!fs::is_directory(existing, error)) {
    throw std::runtime_error("cannot create " + shellQuoted(directory.native()) + ": " +
                             shellQuoted(existing.native()) + " is not a directory");
  }
  // Whether a folder can be made there: one is, under a temporary's name,
  // and removed at once.
  const RunSignalsHeld held;
  const fs::path probe = existing / newTemporaryName();
  const ListedTemporary listed(probe, TemporaryKind::MadeFolder);
  if (::mkdir(probe.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot create " + shellQuoted(directory.native()) + ": " + std::strerror(errno));
  }
  ::rmdir(probe.c_str());
}

void ensureWritableDirectory(const fs::path& directory) {
  std::error_code error;
  if (fs::exists(directory, error) && !fs::is_directory(directory, error)) {
    throw std::runtime_error("cannot write into " + shellQuoted(directory.native()) + ": not a directory");
  }
  fs::create_directories(directory, error);
  if (error == std::errc::not_enough_memory) throw std::bad_alloc();
  if (error) throw std::runtime_error("cannot create " + shellQuoted(directory.native()) + ": " + error.message());
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw std::runtime_error("cannot write into " + shellQuoted(directory.native()) + ": " + std::strerror(errno));
  }
}

}  // namespace velkor
