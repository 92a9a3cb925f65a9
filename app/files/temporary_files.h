// Every temporary file the process holds, kept where a signal handler can
// reach it: a run abandoned at once (a second signal, the display going
// away) removes them all before it ends, so that no half-written file
// survives the process.
#pragma once

#include <signal.h>

#include <filesystem>

namespace velkor {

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

enum class TemporaryKind { File, Folder };

// A temporary file's name, or a temporary folder's with the files in it,
// listed while the object lives. Throws std::runtime_error when the list is
// full or the name too long.
class ListedTemporary {
 public:
  ListedTemporary() = default;
  explicit ListedTemporary(const std::filesystem::path& path, TemporaryKind kind = TemporaryKind::File);
  ~ListedTemporary();
  ListedTemporary(ListedTemporary&& other) noexcept;
  ListedTemporary& operator=(ListedTemporary&& other) noexcept;

 private:
  int slot_ = -1;
};

// Removes every listed temporary file and folder; safe in a signal handler.
void removeAllTemporaries();

}  // namespace velkor
