// Files that appear whole or not at all: written under a temporary name in
// the same directory and renamed into place once complete.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace velkor {

class OutputFile {
 public:
  // Throws std::runtime_error naming the path if it cannot be created.
  explicit OutputFile(std::filesystem::path path);
  ~OutputFile();  // an output never committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() { return stream_; }
  const std::filesystem::path& path() const { return path_; }
  // Goes back to the start, to fill in a header whose sizes are known at the
  // end; throws std::runtime_error naming the path on failure.
  void rewind();
  // Flushes, closes and renames into place; throws std::runtime_error on failure.
  void commit();

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::FILE* stream_ = nullptr;
};

// Fails with std::runtime_error unless files can be created in `directory`,
// creating it if it does not exist.
void ensureWritableDirectory(const std::filesystem::path& directory);

}  // namespace velkor
