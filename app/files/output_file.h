// Files that appear whole or not at all. A regular file is written under a
// short unpredictable temporary name created exclusively in its target's
// folder, and renamed over the target once complete. A name that is a
// symlink writes the file it leads to and stays a link. A FIFO or character
// device is written to as a stream where the file is written in one go;
// nothing else that is not a regular file is ever written or replaced. A
// file that replaces another keeps its permission bits and, where the
// system allows, its owner and group, as sed -i does; being a new file, it
// is not the old one's other hard links. A new file follows the umask.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>

#include "app/files/temporary_files.h"

namespace velkor {

// What a name leads to: its folder made canonical, and every symlink at its
// end followed, also one to a file that does not exist yet. Throws
// std::runtime_error naming the path for a loop of links.
std::filesystem::path resolveOutputPath(const std::filesystem::path& path);

// Which file a name is, whatever its spelling: the device and inode of an
// existing file, or those of its folder and its name for one to be created.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return std::tie(a.device, a.inode, a.name) < std::tie(b.device, b.inode, b.name);
  }
};
FileIdentity identityOf(const std::filesystem::path& resolved);

// Whether the writer goes back to fill in a header (which a stream cannot).
enum class FileAccess { Sequential, Rewound };

// Throws std::runtime_error saying why `resolved` cannot be written as an
// output used with `access`: a directory, socket or block device, or a
// stream where the file is rewound.
void checkOutputKind(const std::filesystem::path& path, const std::filesystem::path& resolved, FileAccess access);

// An empty file created exclusively (never through a link, never over a
// name that exists), open for reading and writing, under a new
// unpredictable name in `folder`, and listed
// until it is renamed or removed; made through `folderFd`, a descriptor of
// the folder, where one is given.
struct Temporary {
  int fd = -1;  // -1 and `error` set when it cannot be created
  int error = 0;
  std::filesystem::path path;
  ListedTemporary listed;
};
// Call with the run's signals held (RunSignalsHeld).
Temporary createTemporary(const std::filesystem::path& folder, int folderFd = AT_FDCWD);

// A file that replaces `name` in `folder` (a descriptor) keeps what the old
// one was: its permission bits, and its owner and group where the system
// allows. Nothing is done where there is no regular file of that name.
// Returns 0, or the error that left the permissions unset.
int keepModeAndOwner(int fd, int folder, const std::string& name);

// Why no file `path` can be created, given the system's `error`: a folder
// that is missing is named.
std::string whyNotCreated(const std::filesystem::path& path, int error);

// Whether `path` still names the folder `folder` is a descriptor of.
bool stillAt(int folder, const std::filesystem::path& path);

// A signal that ends the run came while a stream waited for its reader: the
// run ends as that signal says, not as a failure.
struct WaitInterrupted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Throws std::runtime_error naming the path if it cannot be created
  // (WaitInterrupted when a signal ends the wait for a stream's reader).
  explicit OutputFile(std::filesystem::path path, FileAccess access = FileAccess::Sequential);
  ~OutputFile();  // an output never committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The file's descriptor and the first error a write through the stream met.
  struct Descriptor {
    int fd = -1;
    int error = 0;
  };

  std::FILE* stream() { return stream_; }
  int descriptor() const { return descriptor_.fd; }
  const std::filesystem::path& path() const { return path_; }
  // Goes back to the start, to fill in a header whose sizes are known at the
  // end; throws std::runtime_error naming the path on failure.
  void rewind();
  // Writes out and closes the file, still under its temporary name; throws
  // std::runtime_error saying why on failure.
  void finish();
  // Renames a finished file into place; throws std::runtime_error.
  void publish();
  void commit() {
    finish();
    publish();
  }

 private:
  [[noreturn]] void fail(int error) const;

  std::filesystem::path path_;
  std::filesystem::path target_;
  FolderDescriptor folder_;  // the target's
  std::string temporary_;    // its name in the folder; empty for a stream
  ListedTemporary listed_;
  Descriptor descriptor_;
  std::FILE* stream_ = nullptr;
  bool finished_ = false;
};

// Fails with std::runtime_error unless `directory` is one files can be
// created in, or one that can be made; makes nothing.
void checkMakeableDirectory(const std::filesystem::path& directory);

// Fails with std::runtime_error unless files can be created in `directory`,
// creating it if it does not exist.
void ensureWritableDirectory(const std::filesystem::path& directory);

}  // namespace velkor
