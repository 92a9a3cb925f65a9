#include "app/quoting/quoted.h"

#include <cstdint>

#include "app/quoting/utf8.h"

namespace velkor {

namespace {

// Characters a shell would read as more than themselves.
constexpr std::string_view kShellSpecial = " !\"#$&'()*;<=>?[\\]^`{|}~";

// Characters that print nothing, or reorder or hide what follows them.
bool isInvisible(std::uint32_t c) {
  return (c >= 0x80 && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

// The length of the printable UTF-8 character at the start of `text`, or 0
// for a byte that is not one (a control character, an invisible character,
// a broken or overlong sequence, a surrogate).
std::size_t printableLength(std::string_view text) {
  const auto character = decodeUtf8(text);
  if (!character) return 0;
  const char32_t c = character->value;
  if (c < 0x20 || c == 0x7F || isInvisible(c)) return 0;
  return character->length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr std::string_view kLetters = "abtnvfr";
  if (byte >= '\a' && byte <= '\r') {
    out += '\\';
    out += kLetters[byte - '\a'];
    return;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

bool allPrintable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = printableLength(text.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string shellQuoted(std::string_view text) {
  if (!text.empty() && allPrintable(text) && text.find_first_of(kShellSpecial) == std::string_view::npos) {
    return std::string(text);
  }
  // Within '...' every byte is itself; what cannot be there goes into
  // $'...' between two such words.
  std::string out = "'";
  bool escaping = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = printableLength(text.substr(at));
    if (length == 0) {
      if (!escaping) out += "'$'";
      escaping = true;
      appendEscaped(out, static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    if (escaping) out += "''";
    escaping = false;
    if (text[at] == '\'') {
      out += "'\\''";
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  out += '\'';
  // A word that starts with an escape needs no empty '' before it.
  if (out.starts_with("''$'")) out.erase(0, 2);
  return out;
}

std::string printable(std::string_view text) { return allPrintable(text) ? std::string(text) : shellQuoted(text); }

}  // namespace velkor
