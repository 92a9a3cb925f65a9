// The adapter's glyph sets gathered from fonts: each of the 256 codes of code
// page 437 from the first font that has its character. Code 00h is always
// blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/code_page_layout.h"
#include "tools/psf_font.h"

namespace velkor::font {

// A font and the way its glyphs are found: by its unicode table, or by the code
// page its glyphs are laid out in.
class GlyphSource {
 public:
  GlyphSource(PsfFont font, const CodePage* layout, std::string layoutName);

  const PsfFont& font() const { return font_; }
  std::optional<std::size_t> glyphFor(char32_t character) const;
  // The font's file name, with its layout when it has one.
  std::string description() const;

 private:
  PsfFont font_;
  const CodePage* layout_;
  std::string layoutName_;
};

// The main font of a set, read by its unicode table or, with a layout named, as
// laid out in that code page; then the fill fonts, each by its unicode table.
// Throws std::runtime_error for a font of another size or one that cannot be
// read the way asked.
std::vector<GlyphSource> openSources(const std::string& mainFont, const std::string& layout,
                                     const std::vector<std::string>& fillFonts, unsigned height);

// 256 glyphs of `height` rows in code page 437 order. Throws std::runtime_error
// naming every code no source has.
std::vector<std::uint8_t> assembleCodePage437Set(const std::vector<GlyphSource>& sources, unsigned height);

}  // namespace velkor::font
