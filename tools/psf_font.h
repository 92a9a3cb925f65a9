// A PC Screen Font (PSF1 or PSF2, the Linux console's), read from a .psf or
// .psf.gz file: its glyph bitmaps and, if it has a unicode table, which
// glyph shows which character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace velkor::font {

struct PsfFont {
  std::string path;
  unsigned width = 0;
  unsigned height = 0;
  std::size_t glyphCount = 0;
  std::size_t bytesPerGlyph = 0;
  std::vector<std::uint8_t> bitmaps;
  bool hasUnicodeTable = false;
  // Each character to the first glyph that shows it alone.
  std::unordered_map<char32_t, std::size_t> glyphByCharacter;

  std::span<const std::uint8_t> glyph(std::size_t index) const {
    return std::span(bitmaps).subspan(index * bytesPerGlyph, bytesPerGlyph);
  }

  std::string fileName() const;
};

// Throws std::runtime_error naming the path and the fault.
PsfFont loadPsfFont(const std::string& path);

}  // namespace velkor::font
