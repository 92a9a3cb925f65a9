#include "app/files/commit_together.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/files/temporary_files.h"

namespace velkor {

struct CommitTogether::Placed {
  std::shared_ptr<const FolderDescriptor> folder;  // AT_FDCWD for a path
  std::string name;
  std::string kept;       // the replaced file's temporary name, if it was kept
  bool replaced = false;  // a file was there, kept or not
  ListedTemporary listed;
};

// What an open commit has done, and a descriptor of its own for each folder
// it has put files in.
struct CommitTogether::Journal {
  struct Folder {
    dev_t device;
    ino_t inode;
    std::shared_ptr<const FolderDescriptor> descriptor;
  };
  std::vector<Placed> placed;
  std::vector<Folder> folders;
  std::vector<std::string> made;  // outermost first
};

namespace {

constexpr int kKeepAttempts = 100;

CommitTogether::Journal* openCommit = nullptr;

std::shared_ptr<const FolderDescriptor> ownDescriptorOf(int folder) {
  if (folder == AT_FDCWD) return std::make_shared<const FolderDescriptor>();
  struct stat wanted {};
  if (::fstat(folder, &wanted) != 0) return nullptr;
  for (const CommitTogether::Journal::Folder& known : openCommit->folders) {
    if (known.device == wanted.st_dev && known.inode == wanted.st_ino) return known.descriptor;
  }
  const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  openCommit->folders.push_back({wanted.st_dev, wanted.st_ino, std::make_shared<const FolderDescriptor>(own)});
  return openCommit->folders.back().descriptor;
}

// The name `name` in the folder of `to`, for a path or a name in a folder.
std::string besideIt(int folder, const std::string& to, const std::string& name) {
  if (folder != AT_FDCWD) return name;
  return (std::filesystem::path(to).parent_path() / name).native();
}

}  // namespace

CommitTogether::CommitTogether() : outer_(std::exchange(openCommit, new Journal)) {}

CommitTogether::~CommitTogether() {
  const std::unique_ptr<Journal> journal(std::exchange(openCommit, outer_));
  if (journal == nullptr) return;
  const RunSignalsHeld held;
  for (auto it = journal->placed.rbegin(); it != journal->placed.rend(); ++it) {
    const int folder = it->folder->get();
    if (!it->kept.empty()) {
      ::renameat(folder, it->kept.c_str(), folder, it->name.c_str());
    } else if (!it->replaced) {
      ::unlinkat(folder, it->name.c_str(), 0);
    }
    // A file replaced that could not be kept stays replaced by the new one,
    // which is complete.
  }
  for (auto it = journal->made.rbegin(); it != journal->made.rend(); ++it) ::rmdir(it->c_str());
}

void CommitTogether::complete() {
  const std::unique_ptr<Journal> journal(std::exchange(openCommit, outer_));
  const RunSignalsHeld held;
  for (const Placed& placed : journal->placed) {
    if (!placed.kept.empty()) ::unlinkat(placed.folder->get(), placed.kept.c_str(), 0);
  }
}

int renameIntoPlace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  const RunSignalsHeld held;
  if (openCommit == nullptr) return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
  CommitTogether::Placed placed;
  placed.folder = ownDescriptorOf(toFolder);
  if (placed.folder == nullptr) return errno;
  const int folder = placed.folder->get();
  placed.name = to;
  struct stat status {};
  placed.replaced = ::fstatat(folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (placed.replaced && S_ISREG(status.st_mode)) {
    for (int attempt = 0; attempt < kKeepAttempts; ++attempt) {
      const std::string kept = besideIt(folder, to, newTemporaryName());
      // Listed before it exists, so that no signal finds it unlisted.
      ListedTemporary listed(folder, kept);
      if (::linkat(folder, to.c_str(), folder, kept.c_str(), 0) == 0) {
        placed.listed = std::move(listed);
        placed.kept = kept;
        break;
      }
      // Where no hard link can be made, the old file cannot be brought back.
      if (errno != EEXIST) break;
    }
  }
  if (::renameat(fromFolder, from.c_str(), folder, to.c_str()) != 0) {
    const int error = errno;
    if (!placed.kept.empty()) ::unlinkat(folder, placed.kept.c_str(), 0);
    return error;
  }
  openCommit->placed.push_back(std::move(placed));
  return 0;
}

void keepMadeFolder(const std::string& path) {
  if (openCommit != nullptr) openCommit->made.push_back(path);
}

}  // namespace velkor
