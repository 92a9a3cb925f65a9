// A file read through zlib, which passes an uncompressed file through as it
// is. The file is closed on every way out of its reader.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velkor::font {

class GzipFile {
 public:
  // Throws std::runtime_error naming the path when it cannot be opened.
  explicit GzipFile(const std::string& path);
  GzipFile(const GzipFile&) = delete;
  GzipFile& operator=(const GzipFile&) = delete;
  ~GzipFile();

  // Up to buffer.size() bytes; 0 only at the proper end of the data.
  std::size_t read(std::span<std::uint8_t> buffer);

 private:
  std::string path_;
  gzFile file_;
};

}  // namespace velkor::font
