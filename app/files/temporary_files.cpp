#include "app/files/temporary_files.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velkor {

namespace {

// A run holds a handful at once: the sound files, the film, a PNG frame.
constexpr int kSlots = 32;

enum SlotState : int { kFree, kClaimed, kListed };

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[PATH_MAX] = "";
};

std::array<Slot, kSlots> slots;

static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// A folder of files and the folder: only system calls, as in a signal
// handler. Entries can be missed while others go, so it reads again until a
// pass finds nothing more.
void removeFolder(const char* path) {
#ifdef __linux__
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
  ::rmdir(path);
}

}  // namespace

RunSignalsHeld::RunSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

RunSignalsHeld::~RunSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

ListedTemporary::ListedTemporary(const std::filesystem::path& path, TemporaryKind kind) {
  const std::string& name = path.native();
  if (name.size() >= PATH_MAX) throw std::runtime_error("the name is too long: " + name);
  for (int slot = 0; slot < kSlots; ++slot) {
    int expected = kFree;
    if (!slots[slot].state.compare_exchange_strong(expected, kClaimed)) continue;
    // A handler reads the name only once it is listed whole.
    std::memcpy(slots[slot].path, name.c_str(), name.size() + 1);
    slots[slot].folder = kind == TemporaryKind::Folder;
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
    if (slot.folder) {
      removeFolder(slot.path);
    } else {
      ::unlink(slot.path);
    }
  }
}

}  // namespace velkor
