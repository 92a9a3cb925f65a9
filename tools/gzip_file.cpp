/*
 * Wraps a zlib read handle that the constructor opens, read draws decompressed bytes from and the
 * destructor closes.
 */
#include "tools/gzip_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velkor::font {

GzipFile::GzipFile(const std::string& path) : path_(path), file_(gzopen(path.c_str(), "rb")) {
  if (file_ == nullptr) {
    throw std::runtime_error(path_ + ": cannot open: " + std::strerror(errno));
  }
}

GzipFile::~GzipFile() { gzclose(file_); }

std::size_t GzipFile::read(std::span<std::uint8_t> buffer) {
  const int count = gzread(file_, buffer.data(), static_cast<unsigned>(buffer.size()));
  int code = Z_OK;
  std::string reason = gzerror(file_, &code);
  // A count of 0 alone does not prove the end of the data: zlib can also return it for a cut-off
  // stream, and then only the error code tells.
  if (count < 0 || (count == 0 && code != Z_OK)) {
    // zlib's message may start with the file name, which ours already does.
    const std::string prefix = path_ + ": ";
    if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    throw std::runtime_error(path_ + ": cannot read: " + reason);
  }
  return static_cast<std::size_t>(count);
}

}  // namespace velkor::font
