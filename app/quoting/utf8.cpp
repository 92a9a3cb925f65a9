/*
 * Decodes one character from the front of a byte string: the lead byte gives the length and the
 * top bits, each following byte adds six more, and only the finished value is checked for range.
 */
#include "app/quoting/utf8.h"

namespace velkor {

namespace {

constexpr char32_t kLastScalarValue = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// The smallest value each length may carry; below it a shorter form exists.
constexpr char32_t kShortestForLength[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

std::optional<Utf8Character> decodeUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return Utf8Character{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads text[i] up to length unchecked.
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // C2 9B starts as 2 and becomes (2 << 6) | 0x1B = 0x9B.
    value = (value << 6) | (next & 0x3F);
  }
  // C0 AF gathers to 0x2F, below the 0x80 two bytes must reach, so it is refused.
  if (value < kShortestForLength[length] || value > kLastScalarValue ||
      (value >= kFirstSurrogate && value <= kLastSurrogate)) {
    return std::nullopt;
  }
  return Utf8Character{value, length};
}

}  // namespace velkor
