/*
 * Builds one glyph set by taking, for each code page 437 code, the glyph of the first font in a
 * list that has its character. openSources loads and checks the fonts with the main one first, and
 * the order of its result is the search order in assembleCodePage437Set. Rows are copied there
 * without a second size check, so both functions have to be given the same height.
 */
#include "tools/glyph_set.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tools/hex_code.h"

namespace velkor::font {

namespace {

// A layout name and a unicode table exclude each other: an empty name needs a font with a table, a
// given name one without. isFill only changes the error for a missing table, because a fill font
// cannot be given a layout.
GlyphSource openSource(const std::string& path, unsigned height, const std::string& layoutName, bool isFill) {
  PsfFont font = loadPsfFont(path);
  if (font.width != 8 || font.height != height) {
    throw std::runtime_error(path + ": glyphs are " + std::to_string(font.width) + " x " + std::to_string(font.height) +
                             " dots, expected 8 x " + std::to_string(height));
  }
  if (layoutName.empty()) {
    if (!font.hasUnicodeTable && isFill) {
      throw std::runtime_error(path +
                               ": font has no unicode table, which a font given "
                               "with --fill-8x" +
                               std::to_string(height) + " needs");
    }
    if (!font.hasUnicodeTable) {
      throw std::runtime_error(path +
                               ": font has no unicode table; name the code page its "
                               "glyphs are laid out in with --layout-8x" +
                               std::to_string(height));
    }
    return GlyphSource(std::move(font), nullptr, layoutName);
  }
  if (font.hasUnicodeTable) {
    throw std::runtime_error(path + ": font has its own unicode table; --layout-8x" + std::to_string(height) +
                             " is only for fonts without one");
  }
  // With a layout, glyphFor returns the code itself as the glyph index, so indexes up to 255 have
  // to exist. A font of 512 glyphs passes too.
  if (font.glyphCount < 256) {
    throw std::runtime_error(path + ": has only " + std::to_string(font.glyphCount) + " glyphs, a code page needs 256");
  }
  return GlyphSource(std::move(font), &codePageNamed(layoutName), layoutName);
}

}  // namespace

GlyphSource::GlyphSource(PsfFont font, const CodePage* layout, std::string layoutName)
    : font_(std::move(font)), layout_(layout), layoutName_(std::move(layoutName)) {}

std::optional<std::size_t> GlyphSource::glyphFor(char32_t character) const {
  if (layout_ == nullptr) {
    const auto found = font_.glyphByCharacter.find(character);
    if (found == font_.glyphByCharacter.end()) return std::nullopt;
    return found->second;
  }
  // Position in the layout is the glyph index. Code 0 is skipped, and the lowest code wins if a
  // character occurs twice.
  for (std::size_t code = 1; code < layout_->size(); ++code) {
    if ((*layout_)[code] == character) return code;
  }
  return std::nullopt;
}

std::string GlyphSource::description() const {
  if (layout_ == nullptr) return font_.fileName();
  return font_.fileName() + " (code page " + layoutName_ + " order)";
}

std::vector<GlyphSource> openSources(const std::string& mainFont, const std::string& layout,
                                     const std::vector<std::string>& fillFonts, unsigned height) {
  std::vector<GlyphSource> sources;
  sources.push_back(openSource(mainFont, height, layout, false));
  for (const std::string& fill : fillFonts) sources.push_back(openSource(fill, height, "", true));
  return sources;
}

std::vector<std::uint8_t> assembleCodePage437Set(const std::vector<GlyphSource>& sources, unsigned height) {
  // The zero fill is what makes code 00h blank, since the loop starts at 1 and leaves its rows
  // alone.
  std::vector<std::uint8_t> set(256 * height, 0);
  std::vector<std::string> missing;
  for (unsigned code = 1; code < 256; ++code) {
    const char32_t character = CodePage437[code];
    bool found = false;
    for (const GlyphSource& source : sources) {
      if (const auto glyph = source.glyphFor(character)) {
        const auto rows = source.font().glyph(*glyph);
        // A glyph 8 dots wide has one byte per row, so each code owns height bytes: at height 16,
        // code 41h (65) fills bytes 1040 to 1055.
        std::copy(rows.begin(), rows.end(), set.begin() + code * height);
        found = true;
        break;
      }
    }
    if (!found) {
      // Gaps are gathered instead of thrown at once, so one run reports them all, in the form "9Bh
      // (U+00A2)".
      missing.push_back(hexCode(code, 2) + "h (U+" + hexCode(character, 4) + ")");
    }
  }
  if (!missing.empty()) {
    std::string message = "8 x " + std::to_string(height) + " set: no glyph for";
    for (std::size_t i = 0; i < missing.size(); ++i) {
      message += (i == 0 ? " " : ", ") + missing[i];
    }
    message += " in";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      message += (i == 0 ? " " : ", ") + sources[i].font().path;
    }
    message += "; choose a font that covers all of code page 437 or add one with --fill-8x" + std::to_string(height);
    throw std::runtime_error(message);
  }
  return set;
}

}  // namespace velkor::font
