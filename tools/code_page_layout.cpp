#include "tools/code_page_layout.h"

#include <cstddef>
#include <stdexcept>

namespace velkor::font {

namespace {

using namespace std::string_view_literals;

// Code page 437 as it prints, 32 codes a line, with the graphic meanings of the
// control codes 01h..1Fh and 7Fh, as the adapter draws them. Code 00h has no
// character: its glyph is blank. The last code is the no-break space.
constexpr std::u32string_view CodePage437Text =
    U"\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"         // 00h
    U" !\"#$%&'()*+,-./0123456789:;<=>?"         // 20h
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"         // 40h
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"          // 60h
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"          // 80h
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"          // A0h
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"          // C0h
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"sv;  // E0h
static_assert(CodePage437Text.size() == 256);

}  // namespace

constexpr CodePage CodePage437 = [] {
  CodePage page{};
  for (std::size_t code = 0; code < page.size(); ++code) page[code] = CodePage437Text[code];
  return page;
}();

namespace {

// Code page 865 (Nordic) differs from 437 in three codes only.
constexpr CodePage CodePage865 = [] {
  CodePage page = CodePage437;
  page[0x9B] = 0x00F8;  // o with stroke instead of the cent sign
  page[0x9D] = 0x00D8;  // O with stroke instead of the yen sign
  page[0xAF] = 0x00A4;  // currency sign instead of the right guillemet
  return page;
}();

struct NamedCodePage {
  std::string_view name;
  const CodePage& page;
};

constexpr NamedCodePage KnownCodePages[] = {{"437", CodePage437}, {"865", CodePage865}};

}  // namespace

const CodePage& codePageNamed(std::string_view name) {
  for (const NamedCodePage& known : KnownCodePages) {
    if (known.name == name) return known.page;
  }
  std::string known;
  for (const std::string& knownName : codePageNames()) known += (known.empty() ? "" : ", ") + knownName;
  throw std::runtime_error("unknown code page '" + std::string(name) + "' (known: " + known + ")");
}

std::vector<std::string> codePageNames() {
  std::vector<std::string> names;
  for (const NamedCodePage& known : KnownCodePages) names.emplace_back(known.name);
  return names;
}

}  // namespace velkor::font
