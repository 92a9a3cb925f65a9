// UTF-8 as Unicode defines it: each scalar value (U+0000..U+10FFFF, less
// the surrogates D800h..DFFFh) in its one shortest form of one to four
// bytes. Anything else is malformed, so that no two byte strings read as
// the same text and no byte hides behind a longer form of another.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velkor {

struct Utf8Character {
  char32_t value;
  std::size_t length;  // bytes it took, 1 to 4
};

// The character at the start of `text`, or nothing when the bytes there are
// not one: no bytes, a byte that cannot lead, a sequence cut off or broken
// by a byte that does not continue it, an overlong form, a surrogate or a
// value past U+10FFFF.
std::optional<Utf8Character> decodeUtf8(std::string_view text);

}  // namespace velkor
