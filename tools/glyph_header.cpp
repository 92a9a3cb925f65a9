#include "tools/glyph_header.h"

#include <sstream>
#include <string_view>

#include "tools/hex_code.h"

namespace velkor::font {

namespace {

void appendGlyphTable(std::ostringstream& out, std::string_view name, const std::vector<std::uint8_t>& set,
                      unsigned height) {
  out << "// 256 glyphs in code page 437 order, " << height << " rows each, bit 7 = leftmost dot.\n"
      << "inline constexpr std::array<std::uint8_t, 256 * " << height << "> " << name << " = {\n";
  for (unsigned code = 0; code < 256; ++code) {
    out << "   ";
    for (unsigned row = 0; row < height; ++row) {
      out << " 0x" << hexCode(set[code * height + row], 2) << ',';
    }
    out << "  // " << hexCode(code, 2) << "h\n";
  }
  out << "};\n";
}

std::string joinedDescriptions(const std::vector<const GlyphSource*>& sources) {
  std::string text;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) text += (i + 1 == sources.size()) ? " and " : ", ";
    text += sources[i]->description();
  }
  return text;
}

}  // namespace

std::string renderGlyphHeader(const std::vector<const GlyphSource*>& sources, const std::vector<std::uint8_t>& set8x8,
                              const std::vector<std::uint8_t>& set8x16) {
  std::ostringstream out;
  out << "// Generated at build time from " << joinedDescriptions(sources) << "; do not edit.\n"
      << "#pragma once\n"
      << "#include <array>\n"
      << "#include <cstdint>\n"
      << "namespace velkor {\n";
  appendGlyphTable(out, "AdapterFont8x8", set8x8, 8);
  appendGlyphTable(out, "AdapterFont8x16", set8x16, 16);
  out << "}  // namespace velkor\n";
  return out.str();
}

}  // namespace velkor::font
