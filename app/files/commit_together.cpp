#include "app/files/commit_together.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/files/temporary_files.h"
#include "app/process_end/process_end.h"

namespace velkor {

struct CommitTogether::Placed {
  std::shared_ptr<const FolderDescriptor> folder;
  std::string name;
  std::string kept;       // where the replaced file is kept, if it was
  bool replaced = false;  // a file was there, kept or not
};

// What an open commit has done, and for each folder it has put files in a
// descriptor of its own and a private folder inside it that keeps the files
// replaced there (one listed temporary however many files it holds). It is
// changed only with the run's signals held, so that a handler that takes it
// back, reading it and making only system calls, finds it whole.
struct CommitTogether::Journal {
  struct Folder {
    dev_t device;
    ino_t inode;
    std::shared_ptr<const FolderDescriptor> descriptor;
    std::string keeping;  // empty until a file is replaced there
    ListedTemporary listed;
  };
  std::vector<Placed> placed;
  std::vector<Folder> folders;
  std::vector<std::string> made;  // outermost first
  Journal* outer = nullptr;       // the commit open when this one opened
  volatile std::sig_atomic_t takenBack = 0;
};

namespace {

constexpr int kCreateAttempts = 100;

CommitTogether::Journal* openCommit = nullptr;

// Puts back what `journal` holds, newest first: a new file is removed and a
// replaced one comes back; then the folders made for them go, if empty.
// Only system calls, as in a signal handler; done once.
void takeBack(CommitTogether::Journal& journal) {
  if (journal.takenBack != 0) return;
  journal.takenBack = 1;
  for (auto it = journal.placed.rbegin(); it != journal.placed.rend(); ++it) {
    const int folder = it->folder->get();
    if (!it->kept.empty()) {
      ::renameat(folder, it->kept.c_str(), folder, it->name.c_str());
    } else if (!it->replaced) {
      ::unlinkat(folder, it->name.c_str(), 0);
    }
    // A file replaced that could not be kept stays replaced by the new one,
    // which is complete.
  }
  for (const CommitTogether::Journal::Folder& folder : journal.folders) {
    if (!folder.keeping.empty()) removeTemporaryFolder(folder.descriptor->get(), folder.keeping.c_str());
  }
  for (auto it = journal.made.rbegin(); it != journal.made.rend(); ++it) ::rmdir(it->c_str());
}

// A process ended at once takes back every commit open, innermost first,
// before the temporaries (among them the folders that keep the old files)
// are removed.
void takeBackOpenCommits() {
  for (CommitTogether::Journal* journal = openCommit; journal != nullptr; journal = journal->outer) takeBack(*journal);
}

[[maybe_unused]] const bool takenBackWhenAbandoned =
    setEmergencyCleanup(EmergencyCleanup::TakeBackCommits, takeBackOpenCommits);

CommitTogether::Journal::Folder* folderOf(int folder) {
  struct stat wanted {};
  if (::fstat(folder, &wanted) != 0) return nullptr;
  for (CommitTogether::Journal::Folder& known : openCommit->folders) {
    if (known.device == wanted.st_dev && known.inode == wanted.st_ino) return &known;
  }
  const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  openCommit->folders.push_back({wanted.st_dev, wanted.st_ino, std::make_shared<const FolderDescriptor>(own), {}, {}});
  return &openCommit->folders.back();
}

// The folder that keeps the files replaced in `folder`, made once; empty
// where none can be made.
const std::string& keepingFolderIn(CommitTogether::Journal::Folder& folder) {
  for (int attempt = 0; folder.keeping.empty() && attempt < kCreateAttempts; ++attempt) {
    const std::string name = newTemporaryName();
    // Listed before it exists, so that no signal finds it unlisted.
    ListedTemporary listed(folder.descriptor->get(), name, TemporaryKind::Folder);
    if (::mkdirat(folder.descriptor->get(), name.c_str(), 0700) == 0) {
      folder.keeping = name;
      folder.listed = std::move(listed);
    } else if (errno != EEXIST) {
      break;
    }
  }
  return folder.keeping;
}

// Renames within one folder, `to` a name in it, noted in the open commit.
int renameNoted(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  CommitTogether::Journal::Folder* folder = folderOf(toFolder);
  if (folder == nullptr) return errno;
  CommitTogether::Placed placed{folder->descriptor, to, {}, false};
  const int fd = folder->descriptor->get();
  struct stat status {};
  placed.replaced = ::fstatat(fd, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (placed.replaced && S_ISREG(status.st_mode)) {
    // Where no hard link can be made, the old file cannot be brought back.
    const std::string& keeping = keepingFolderIn(*folder);
    const std::string kept = keeping + "/" + to;
    if (!keeping.empty() && ::linkat(fd, to.c_str(), fd, kept.c_str(), 0) == 0) placed.kept = kept;
  }
  // Room for its note before the rename, which then cannot go unnoted.
  std::vector<CommitTogether::Placed>& placedSoFar = openCommit->placed;
  if (placedSoFar.size() == placedSoFar.capacity()) placedSoFar.reserve(2 * placedSoFar.size() + 1);
  if (::renameat(fromFolder, from.c_str(), fd, to.c_str()) != 0) {
    const int error = errno;
    if (!placed.kept.empty()) ::unlinkat(fd, placed.kept.c_str(), 0);
    return error;
  }
  placedSoFar.push_back(std::move(placed));
  return 0;
}

// A rename in `folder` that fails with EEXIST where `to` is there; EINVAL
// where the C library or the file system cannot rename so.
#ifdef RENAME_NOREPLACE
int renameReplacingNothing(int folder, const char* from, const char* to) {
  return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}
#else
int renameReplacingNothing(int, const char*, const char*) {
  errno = EINVAL;
  return -1;
}
#endif

}  // namespace

CommitTogether::CommitTogether() {
  auto journal = std::make_unique<Journal>();
  const RunSignalsHeld held;
  journal->outer = openCommit;
  openCommit = journal_ = journal.release();
}

CommitTogether::~CommitTogether() {
  const RunSignalsHeld held;
  const std::unique_ptr<Journal> journal(close());
  if (journal != nullptr) takeBack(*journal);
}

void CommitTogether::complete() {
  const RunSignalsHeld held;
  const std::unique_ptr<Journal> journal(close());
  for (const Journal::Folder& folder : journal->folders) {
    if (!folder.keeping.empty()) removeTemporaryFolder(folder.descriptor->get(), folder.keeping.c_str());
  }
}

CommitTogether::Journal* CommitTogether::close() {
  // Commits are scoped: the one closed is the innermost open.
  if (journal_ != nullptr) openCommit = journal_->outer;
  return std::exchange(journal_, nullptr);
}

int renameIntoPlace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  const RunSignalsHeld held;
  if (openCommit == nullptr) return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
  if (toFolder != AT_FDCWD) return renameNoted(fromFolder, from, toFolder, to);
  // A path: by its folder, as any other.
  const std::filesystem::path path(to);
  const FolderDescriptor folder = openFolder(path.parent_path());
  if (folder.get() < 0) return errno;
  return renameNoted(fromFolder, from, folder.get(), path.filename());
}

std::size_t renameNewIntoPlace(int folder, const std::string& from, std::span<const std::string> names, int& error) {
  error = 0;
  const RunSignalsHeld held;
  CommitTogether::Journal::Folder* known = openCommit != nullptr ? folderOf(folder) : nullptr;
  if (openCommit != nullptr && known == nullptr) {
    error = errno;
    return 0;
  }
  std::vector<CommitTogether::Placed>* placed = openCommit != nullptr ? &openCommit->placed : nullptr;
  // Room for every note before the renames, which then cannot go unnoted.
  if (placed != nullptr) placed->reserve(placed->size() + names.size());
  std::string staged;
  for (std::size_t i = 0; i < names.size(); ++i) {
    staged.assign(from).append("/").append(names[i]);
    if (renameReplacingNothing(folder, staged.c_str(), names[i].c_str()) != 0) {
      error = errno;
      return i;
    }
    if (placed != nullptr) placed->push_back({known->descriptor, names[i], {}, false});
  }
  return names.size();
}

void keepMadeFolder(const std::string& path) {
  const RunSignalsHeld held;
  if (openCommit != nullptr) openCommit->made.push_back(path);
}

}  // namespace velkor
