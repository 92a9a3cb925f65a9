// Files that go into a folder together, once a run has completed them: each
// is written whole into a private folder of the run's inside it, and
// publish() renames them all into place (through a link, onto the file it
// leads to). Until then the folder shows nothing of the run, and a run that
// fails or is abandoned leaves nothing in it, nor the folder itself, or
// those above it, where the run made them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/files/temporary_files.h"

namespace velkor {

class StagedFolder {
 public:
  // Makes `folder` and the folders above it that are missing. Throws
  // std::runtime_error naming it on failure.
  explicit StagedFolder(std::filesystem::path folder);
  ~StagedFolder();  // removes every file never published, and the folders made
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Writes the file `name` whole into the run's folder, to be published;
  // throws std::runtime_error naming it on failure. The folder is private
  // and removed with all in it unless published, so the file needs no
  // temporary name of its own there.
  void add(const std::string& name, std::span<const std::uint8_t> bytes);
  // Renames every file into place; throws std::runtime_error naming the
  // first that cannot be.
  void publish();
  bool published() const { return staging_.empty(); }

 private:
  void removeStaging();
  // Renames one file into place, through a link or onto a file it
  // replaces, which the commit keeps.
  void publishOne(const std::string& name);

  std::filesystem::path folder_;
  MadeFolders made_;
  FolderDescriptor folderFd_;
  std::string staging_;  // its name in the folder
  ListedTemporary listed_;
  std::vector<std::string> names_;
};

}  // namespace velkor
