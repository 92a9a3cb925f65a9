#include "app/files/temporary_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/process_end/process_end.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace {

// A run holds a handful at once: the sound files, the film, a PNG frame,
// the folders it made for them.
constexpr int kSlots = 64;
constexpr int kTemporaryLetters = 8;

enum SlotState : int { kFree, kClaimed, kListed };

struct Slot {
  std::atomic<int> state{kFree};
  TemporaryKind kind = TemporaryKind::File;
  int folder = AT_FDCWD;
  int levels = 1;  // of a MadeFolder
  char path[PATH_MAX] = "";
};

std::array<Slot, kSlots> slots;

static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// A process ended at once removes them all, after its helpers are killed.
[[maybe_unused]] const bool removedWhenAbandoned =
    setEmergencyCleanup(EmergencyCleanup::RemoveTemporaries, removeAllTemporaries);

// The folder a slot names and the levels above it made with it, innermost
// first, each only if empty; only system calls, as in a signal handler.
void removeMadeFolders(const Slot& slot) {
  char path[PATH_MAX];
  std::memcpy(path, slot.path, sizeof path);
  for (int level = 0; level < slot.levels; ++level) {
    if (::unlinkat(slot.folder, path, AT_REMOVEDIR) != 0) return;
    char* const slash = std::strrchr(path, '/');
    if (slash == nullptr || slash == path) return;
    *slash = '\0';
  }
}

}  // namespace

FolderDescriptor::~FolderDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FolderDescriptor::FolderDescriptor(FolderDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, AT_FDCWD)) {}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}

FolderDescriptor openFolder(const std::filesystem::path& folder) {
  return FolderDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::string newTemporaryName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[kTemporaryLetters];
  if (::getentropy(random, sizeof random) != 0) {
    throw std::runtime_error(std::string("no random numbers for a temporary name: ") + std::strerror(errno));
  }
  std::string name = ".velkor-";
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// A folder of files and the folder: only system calls, as in a signal
// handler. Entries can be missed while others go, so it reads again until a
// pass finds nothing more.
void removeTemporaryFolder(int folder, const char* path) {
#ifdef __linux__
  const int fd = ::openat(folder, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char entries[4096];
    for (bool removed = true; removed;) {
      removed = false;
      ::lseek(fd, 0, SEEK_SET);
      for (long n; (n = ::syscall(SYS_getdents64, fd, entries, sizeof entries)) > 0;) {
        for (long at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
          const bool dots = entry->d_name[0] == '.' &&
                            (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0'));
          if (!dots && ::unlinkat(fd, entry->d_name, 0) == 0) removed = true;
          at += entry->d_reclen;
        }
      }
    }
    ::close(fd);
  }
#endif
  ::unlinkat(folder, path, AT_REMOVEDIR);
}

const sigset_t& runEndingSignals() {
  static const sigset_t signals = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                       SIGPWR, SIGSTKFLT}) {
      sigaddset(&set, signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
  }();
  return signals;
}

const sigset_t& faultSignals() {
  static const sigset_t signals = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP}) sigaddset(&set, signal);
    return set;
  }();
  return signals;
}

RunSignalsHeld::RunSignalsHeld() { pthread_sigmask(SIG_BLOCK, &runEndingSignals(), &previous_); }

RunSignalsHeld::~RunSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

ListedTemporary::ListedTemporary(const std::filesystem::path& path, TemporaryKind kind)
    : ListedTemporary(AT_FDCWD, path, kind) {}

ListedTemporary::ListedTemporary(int folder, const std::filesystem::path& path, TemporaryKind kind)
    : ListedTemporary(folder, path, kind, 1) {}

ListedTemporary::ListedTemporary(const std::filesystem::path& path, int levels)
    : ListedTemporary(AT_FDCWD, path, TemporaryKind::MadeFolder, levels) {}

ListedTemporary::ListedTemporary(int folder, const std::filesystem::path& path, TemporaryKind kind, int levels) {
  const std::string& name = path.native();
  if (name.size() >= PATH_MAX) throw std::runtime_error("the name is too long: " + name);
  for (int slot = 0; slot < kSlots; ++slot) {
    int expected = kFree;
    if (!slots[slot].state.compare_exchange_strong(expected, kClaimed)) continue;
    // A handler reads the name only once it is listed whole.
    std::memcpy(slots[slot].path, name.c_str(), name.size() + 1);
    slots[slot].kind = kind;
    slots[slot].folder = folder;
    slots[slot].levels = levels;
    slots[slot].state.store(kListed);
    slot_ = slot;
    return;
  }
  throw std::runtime_error("too many temporary files at once");
}

ListedTemporary::~ListedTemporary() {
  if (slot_ < 0) return;
  slots[slot_].state.store(kFree);
}

ListedTemporary::ListedTemporary(ListedTemporary&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

ListedTemporary& ListedTemporary::operator=(ListedTemporary&& other) noexcept {
  std::swap(slot_, other.slot_);
  return *this;
}

void removeAllTemporaries() {
  for (Slot& slot : slots) {
    if (slot.state.load() != kListed) continue;
    if (slot.kind == TemporaryKind::Folder) removeTemporaryFolder(slot.folder, slot.path);
    if (slot.kind == TemporaryKind::File) ::unlinkat(slot.folder, slot.path, 0);
  }
  // Folders made one in another, listed in any order: each pass removes at
  // least the innermost left.
  for (int pass = 0; pass < kSlots; ++pass) {
    for (Slot& slot : slots) {
      if (slot.state.load() == kListed && slot.kind == TemporaryKind::MadeFolder) removeMadeFolders(slot);
    }
  }
}

MadeFolders::MadeFolders(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      throw std::runtime_error("cannot write into " + shellQuoted(folder.native()) + ": not a directory");
    }
    return;
  }
  fs::path innermost = fs::absolute(folder, error);
  while (!innermost.has_filename() && innermost.has_relative_path()) innermost = innermost.parent_path();
  std::vector<fs::path> missing;
  for (fs::path level = innermost; !level.empty() && !fs::exists(fs::symlink_status(level, error));
       level = level.parent_path()) {
    missing.push_back(level);
    if (level == level.parent_path()) break;
  }
  made_.reserve(missing.size());
  const RunSignalsHeld held;
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (::mkdir(level->c_str(), 0777) != 0) {
      const int failed = errno;
      // "new/." names one folder twice, as mkdir -p takes it.
      if (failed == EEXIST && fs::is_directory(*level, error)) continue;
      remove();
      throw std::runtime_error("cannot create " + shellQuoted(folder.native()) + ": " + std::strerror(failed));
    }
    made_.push_back(*level);
    try {
      listed_ = ListedTemporary(made_.back(), static_cast<int>(made_.size()));
    } catch (const std::runtime_error&) {
      remove();
      throw;
    }
  }
}

MadeFolders::~MadeFolders() {
  const RunSignalsHeld held;
  remove();
}

MadeFolders::MadeFolders(MadeFolders&& other) noexcept
    : made_(std::exchange(other.made_, {})), listed_(std::move(other.listed_)) {}

MadeFolders& MadeFolders::operator=(MadeFolders&& other) noexcept {
  std::swap(made_, other.made_);
  std::swap(listed_, other.listed_);
  return *this;
}

void MadeFolders::keep() {
  const RunSignalsHeld held;
  made_.clear();
  listed_ = ListedTemporary();
}

void MadeFolders::remove() {
  for (auto level = made_.rbegin(); level != made_.rend(); ++level) ::rmdir(level->c_str());
  made_.clear();
  listed_ = ListedTemporary();
}

}  // namespace velkor
