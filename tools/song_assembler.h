// Song text to EdLib D00 module. The text is a small tracker-like notation:
// header lines (title, composer, tempo settings), named FM instruments,
// named patterns written bar by bar, and one order line per synthesiser
// channel. The result is a version 4 module with one song, as the packaged
// D00 player reads it. music/song.txt documents the notation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// A fault in song text, found on a 1-based line.
class SongTextError : public std::runtime_error {
 public:
  SongTextError(std::size_t line, const std::string& message) : std::runtime_error(message), line_(line) {}
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

struct AssembledSong {
  std::vector<std::uint8_t> module;
  // Rows one pass of the song lasts before its order lists jump back.
  unsigned passRows = 0;
  // The channel speed of every order list: what each tick adds to a
  // channel's position, counted in 128ths of a row.
  unsigned speed = 0;
};

AssembledSong assembleSong(std::string_view text);

}  // namespace velkor
