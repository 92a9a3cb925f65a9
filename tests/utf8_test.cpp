// The one UTF-8 decoder: what the font importer maps glyphs by and the
// quoting lets through. Quoting sees only lengths and prints the shortest
// forms of the first three lengths; here are the values, the four-byte
// forms and each edge of what is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "app/quoting/utf8.h"

namespace velkor {
namespace {

using namespace std::string_view_literals;

struct Utf8Case {
  const char* what;
  std::string_view bytes;
  std::optional<Utf8Character> decoded;
};

TEST(Utf8, DecodesShortestFormsOfScalarValuesAndRefusesTheRest) {
  const Utf8Case cases[] = {
      {"NUL, a character like any other", "\0"sv, Utf8Character{0x00, 1}},
      {"the last of one byte", "\x7F", Utf8Character{0x7F, 1}},
      {"the first of two bytes", "\xC2\x80", Utf8Character{0x80, 2}},
      {"the last of two bytes", "\xDF\xBF", Utf8Character{0x7FF, 2}},
      {"the first of three bytes", "\xE0\xA0\x80", Utf8Character{0x800, 3}},
      {"just below the surrogates", "\xED\x9F\xBF", Utf8Character{0xD7FF, 3}},
      {"just above the surrogates", "\xEE\x80\x80", Utf8Character{0xE000, 3}},
      {"the last of three bytes", "\xEF\xBF\xBF", Utf8Character{0xFFFF, 3}},
      {"the first of four bytes", "\xF0\x90\x80\x80", Utf8Character{0x10000, 4}},
      {"the last scalar value", "\xF4\x8F\xBF\xBF", Utf8Character{0x10FFFF, 4}},
      {"only the first character", "\xC3\xBC\xC3\x9F", Utf8Character{0xFC, 2}},
      {"nothing", "", std::nullopt},
      {"a lone continuation", "\x80", std::nullopt},
      {"a lead of five bytes", "\xF8\x88\x80\x80\x80", std::nullopt},
      {"0xFF", "\xFF", std::nullopt},
      {"an overlong of two bytes", "\xC1\xBF", std::nullopt},
      {"an overlong of three bytes", "\xE0\x9F\xBF", std::nullopt},
      {"an overlong of four bytes", "\xF0\x8F\xBF\xBF", std::nullopt},
      {"the first surrogate", "\xED\xA0\x80", std::nullopt},
      {"the last surrogate", "\xED\xBF\xBF", std::nullopt},
      {"just past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"the largest four-byte value", "\xF7\xBF\xBF\xBF", std::nullopt},
      {"cut off after its lead", "\xF0", std::nullopt},
      {"cut off before its last byte", "\xF0\x90\x80", std::nullopt},
      {"broken by a character", "\xE2\x28\xA1", std::nullopt},
      {"broken by a new lead", "\xE2\x82\xC3\xBC", std::nullopt},
  };
  for (const Utf8Case& c : cases) {
    const auto decoded = decodeUtf8(c.bytes);
    ASSERT_EQ(decoded.has_value(), c.decoded.has_value()) << c.what;
    if (!decoded) continue;
    EXPECT_EQ(decoded->value, c.decoded->value) << c.what;
    EXPECT_EQ(decoded->length, c.decoded->length) << c.what;
  }
}

}  // namespace
}  // namespace velkor
