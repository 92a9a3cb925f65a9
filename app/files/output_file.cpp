#include "app/files/output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace velkor {

namespace {

std::runtime_error failure(const std::filesystem::path& path, const std::string& what) {
  return std::runtime_error("cannot write " + path.string() + ": " + what);
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path_, error);
  if (std::filesystem::is_directory(status)) throw failure(path_, "it is a directory");
  // Renaming over a device or pipe would replace it with a plain file.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw failure(path_, "it is not a regular file");
  }
  temporary_ = path_;
  temporary_ += ".part-" + std::to_string(::getpid());
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (stream_ == nullptr) throw failure(path_, std::strerror(errno));
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void OutputFile::rewind() {
  if (std::fseek(stream_, 0, SEEK_SET) != 0) throw failure(path_, "it cannot be rewound");
}

void OutputFile::commit() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  const int savedErrno = errno;
  const bool closed = std::fclose(stream) == 0;
  std::error_code error;
  if (!written || !closed) {
    std::filesystem::remove(temporary_, error);
    throw failure(path_, std::strerror(written ? errno : savedErrno));
  }
  std::filesystem::rename(temporary_, path_, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    throw failure(path_, error.message());
  }
}

void ensureWritableDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  if (std::filesystem::exists(directory, error) && !std::filesystem::is_directory(directory, error)) {
    throw std::runtime_error("cannot write into " + directory.string() + ": not a directory");
  }
  std::filesystem::create_directories(directory, error);
  if (error) throw std::runtime_error("cannot create " + directory.string() + ": " + error.message());
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    throw std::runtime_error("cannot write into " + directory.string() + ": " + std::strerror(errno));
  }
}

}  // namespace velkor
