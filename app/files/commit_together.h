// Outputs that go in place together or not at all. While a CommitTogether
// lives, every file renamed into place is noted, and a file it replaces is
// kept under a temporary name (a hard link). If the commit is not completed,
// because a later output cannot be put in place, each is taken back, newest
// first: a new file is removed and a replaced one comes back. Completing it
// lets the replaced files go. A process ended at once meanwhile (a second
// signal, SIGQUIT, a fault) takes it back too, as its first emergency
// cleanup after the helpers are killed. Main thread only.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace velkor {

class CommitTogether {
 public:
  CommitTogether();
  ~CommitTogether();  // not completed: takes back every file put in place
  CommitTogether(const CommitTogether&) = delete;
  CommitTogether& operator=(const CommitTogether&) = delete;

  void complete();

  struct Placed;
  struct Journal;

 private:
  // Ends the commit: what it has done, for the caller to keep or take back.
  Journal* close();

  Journal* journal_ = nullptr;
};

// Renames `from` in the folder `fromFolder` over `to` in `toFolder`
// (descriptors of folders, or AT_FDCWD with the names as paths), noted in
// the commit open if there is one. Returns 0, or the error of the rename.
int renameIntoPlace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// Renames each of `names` from the folder `from` inside `folder` (a
// descriptor) to the same name in `folder`, only where nothing of that name
// is there, so that there is nothing to keep: each is noted in the commit
// open, if there is one, as a new file. The run's signals are held once for
// all. Returns how many were renamed; where one could not be, `error` is
// its error (EEXIST where something of its name is there, EINVAL where the
// file system cannot rename so), and the names after it are left.
std::size_t renameNewIntoPlace(int folder, const std::string& from, std::span<const std::string> names, int& error);

// A folder made for outputs, kept from now on: in the commit open, if there
// is one, it goes again (if empty) should the commit be taken back.
void keepMadeFolder(const std::string& path);

}  // namespace velkor
