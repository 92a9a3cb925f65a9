// The generated C++ header of the adapter's glyph sets: AdapterFont8x8 and
// AdapterFont8x16 as constant arrays in namespace velkor, under a line naming
// the fonts they came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/glyph_set.h"

namespace velkor::font {

std::string renderGlyphHeader(const std::vector<const GlyphSource*>& sources, const std::vector<std::uint8_t>& set8x8,
                              const std::vector<std::uint8_t>& set8x16);

}  // namespace velkor::font
