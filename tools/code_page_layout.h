// The code pages a font's glyphs may be laid out in: for each code, the
// Unicode character it stands for. Code page 437 is also the order of the
// adapter's own glyph sets.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::font {

using CodePage = std::array<char32_t, 256>;

extern const CodePage CodePage437;

// Throws std::runtime_error for a name not among codePageNames().
const CodePage& codePageNamed(std::string_view name);

std::vector<std::string> codePageNames();

}  // namespace velkor::font
