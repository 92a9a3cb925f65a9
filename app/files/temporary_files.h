// Every temporary file the process holds, kept where a signal handler can
// reach it: a run abandoned at once (a second signal, the display going
// away) removes them all before it ends, so that no half-written file
// survives the process.
#pragma once

#include <fcntl.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velkor {

// The signals that tell a process to end and that it can catch: every one
// whose default action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time ones), less the faults of a program gone
// wrong (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) and
// SIGPIPE and SIGXFSZ, which a run ignores so that they come back as write
// errors.
const sigset_t& runEndingSignals();
// The faults: the process dies of them, but only after its temporaries.
const sigset_t& faultSignals();

// The signals that end a run, held back on this thread while a temporary is
// created and listed or renamed into place and struck off, so that a handler
// never sees one that exists but is not listed. Threads other than the main
// one are started with them held for good.
class RunSignalsHeld {
 public:
  RunSignalsHeld();
  ~RunSignalsHeld();
  RunSignalsHeld(const RunSignalsHeld&) = delete;
  RunSignalsHeld& operator=(const RunSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A descriptor of a folder (opened O_PATH), closed with the object; or
// AT_FDCWD, which names nothing and is never closed.
class FolderDescriptor {
 public:
  FolderDescriptor() = default;
  explicit FolderDescriptor(int fd) : fd_(fd) {}
  ~FolderDescriptor();
  FolderDescriptor(FolderDescriptor&& other) noexcept;
  FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
  int get() const { return fd_; }

 private:
  int fd_ = AT_FDCWD;
};

// Opens `folder` for names to be made, renamed and removed in it; -1 in
// get() and errno set when it cannot be.
FolderDescriptor openFolder(const std::filesystem::path& folder);

// A file; a folder with the files in it; folders the run made for its
// outputs, one in another, removed innermost first and only if empty.
enum class TemporaryKind { File, Folder, MadeFolder };

// A temporary file's name, or a temporary folder's with the files in it,
// listed while the object lives. Named by a descriptor of the folder that
// holds it, the name goes with the folder if that is renamed meanwhile; the
// descriptor must stay open while it is listed. Throws std::runtime_error
// when the list is full or the name too long.
class ListedTemporary {
 public:
  ListedTemporary() = default;
  explicit ListedTemporary(const std::filesystem::path& path, TemporaryKind kind = TemporaryKind::File);
  ListedTemporary(int folder, const std::filesystem::path& name, TemporaryKind kind = TemporaryKind::File);
  // The MadeFolder `path` and the `levels` - 1 folders above it.
  ListedTemporary(const std::filesystem::path& path, int levels);
  ~ListedTemporary();
  ListedTemporary(ListedTemporary&& other) noexcept;
  ListedTemporary& operator=(ListedTemporary&& other) noexcept;

 private:
  ListedTemporary(int folder, const std::filesystem::path& path, TemporaryKind kind, int levels);

  int slot_ = -1;
};

// The folders missing at and above `folder`, made as mkdir -p makes them
// (with the run's signals held, and listed as they are), then removed
// again, innermost first and only if empty, unless kept.
class MadeFolders {
 public:
  MadeFolders() = default;
  // Throws std::runtime_error naming `folder` when it is no folder or one
  // of them cannot be made; none is left then.
  explicit MadeFolders(const std::filesystem::path& folder);
  ~MadeFolders();
  MadeFolders(MadeFolders&& other) noexcept;
  MadeFolders& operator=(MadeFolders&& other) noexcept;

  // The folders made, outermost first.
  const std::vector<std::filesystem::path>& paths() const { return made_; }
  // From now on they stay.
  void keep();

 private:
  void remove();

  std::vector<std::filesystem::path> made_;
  ListedTemporary listed_;
};

// A new unpredictable name for a temporary, ".velkor-" and eight letters:
// short, so that any name a folder takes has a temporary it takes too.
// Throws std::runtime_error when the system has no random numbers.
std::string newTemporaryName();

// Removes the folder `name` in `folder` (a descriptor, or AT_FDCWD) with
// the files in it; safe in a signal handler.
void removeTemporaryFolder(int folder, const char* name);

// Removes every listed temporary file and folder, then the folders made
// that are left empty; safe in a signal handler.
void removeAllTemporaries();

}  // namespace velkor
