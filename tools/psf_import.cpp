// velkor_psf_import: turns PSF console fonts into the display adapter's built-in
// glyph sets.
//
// The adapter model needs two character sets in code page 437 order: 8 x 8 dots (the
// BIOS character service in mode 13h) and 8 x 16 dots (text mode). They are taken
// from packaged console fonts at build time. Each code page 437 code is looked up by
// its Unicode character in the font's own unicode table. A font without a table can
// be read as laid out in a named code page instead, and further fonts with tables can
// fill the codes the first one lacks. Code 00h is always blank. The build fails,
// naming every missing code, unless all 256 glyphs of both sets are found.
//
// The header is written to a temporary file beside the target and renamed over it,
// so a failed run never leaves a half-written header behind.

#include <zlib.h>
#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/files/output_file.h"

namespace {

using namespace std::string_view_literals;
using CodePage = std::array<char32_t, 256>;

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

constexpr CodePage CodePage437 = [] {
  CodePage page{};
  for (std::size_t code = 0; code < page.size(); ++code) page[code] = CodePage437Text[code];
  return page;
}();

// Code page 865 (Nordic) differs from 437 in three codes only.
constexpr CodePage CodePage865 = [] {
  CodePage page = CodePage437;
  page[0x9B] = 0x00F8;  // o with stroke instead of the cent sign
  page[0x9D] = 0x00D8;  // O with stroke instead of the yen sign
  page[0xAF] = 0x00A4;  // currency sign instead of the right guillemet
  return page;
}();

const CodePage& codePageNamed(std::string_view name) {
  if (name == "437") return CodePage437;
  if (name == "865") return CodePage865;
  throw std::runtime_error("unknown code page '" + std::string(name) + "' (known: 437, 865)");
}

constexpr std::size_t MaxFontFileBytes = 16 * 1024 * 1024;

// Closes a zlib file on every way out of the reading loop.
class GzipFile {
 public:
  explicit GzipFile(const std::string& path) : path_(path), file_(gzopen(path.c_str(), "rb")) {
    if (file_ == nullptr) {
      throw std::runtime_error(path_ + ": cannot open: " + std::strerror(errno));
    }
  }

  GzipFile(const GzipFile&) = delete;
  GzipFile& operator=(const GzipFile&) = delete;
  ~GzipFile() { gzclose(file_); }

  // Up to buffer.size() bytes; 0 only at the proper end of the data.
  std::size_t read(std::span<std::uint8_t> buffer) {
    const int count = gzread(file_, buffer.data(), static_cast<unsigned>(buffer.size()));
    int code = Z_OK;
    std::string reason = gzerror(file_, &code);
    if (count < 0 || (count == 0 && code != Z_OK)) {
      // zlib's message may start with the file name, which ours already does.
      const std::string prefix = path_ + ": ";
      if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
      throw std::runtime_error(path_ + ": cannot read: " + reason);
    }
    return static_cast<std::size_t>(count);
  }

 private:
  std::string path_;
  gzFile file_;
};

// Reads a whole file through zlib, which passes uncompressed files through as they are.
std::vector<std::uint8_t> readPossiblyCompressedFile(const std::string& path) {
  GzipFile file(path);
  std::vector<std::uint8_t> contents;
  std::array<std::uint8_t, 65536> chunk{};
  while (const std::size_t count = file.read(chunk)) {
    contents.insert(contents.end(), chunk.begin(), chunk.begin() + count);
    if (contents.size() > MaxFontFileBytes) {
      throw std::runtime_error(path + ": larger than any console font, not a PSF font");
    }
  }
  return contents;
}

// Bounds-checked little-endian reading of a font file.
class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> bytes, std::string name) : bytes_(bytes), name_(std::move(name)) {}

  bool atEnd() const { return position_ == bytes_.size(); }
  std::size_t position() const { return position_; }

  void seek(std::size_t position) {
    if (position > bytes_.size()) fail("file ends before offset " + std::to_string(position));
    position_ = position;
  }

  std::uint8_t u8() { return take(1)[0]; }

  std::uint16_t u16() {
    const auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }

  std::uint32_t u32() {
    const auto b = take(4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }

  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > bytes_.size() - position_) fail("file is truncated");
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

  [[noreturn]] void fail(const std::string& reason) const { throw std::runtime_error(name_ + ": " + reason); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string name_;
  std::size_t position_ = 0;
};

// One PSF font: its glyph bitmaps and, if it has a unicode table, which glyph shows
// which character.
struct PsfFont {
  std::string path;
  unsigned width = 0;
  unsigned height = 0;
  std::size_t glyphCount = 0;
  std::size_t bytesPerGlyph = 0;
  std::vector<std::uint8_t> bitmaps;
  bool hasUnicodeTable = false;
  std::unordered_map<char32_t, std::size_t> glyphByCharacter;

  std::span<const std::uint8_t> glyph(std::size_t index) const {
    return std::span(bitmaps).subspan(index * bytesPerGlyph, bytesPerGlyph);
  }

  std::string fileName() const { return std::filesystem::path(path).filename().string(); }
};

constexpr std::uint16_t Psf1Magic = 0x0436;
constexpr std::uint8_t Psf1Has512Glyphs = 0x01;
constexpr std::uint8_t Psf1HasTable = 0x02;
constexpr std::uint8_t Psf1HasSequences = 0x04;
constexpr std::uint16_t Psf1EndOfGlyph = 0xFFFF;
constexpr std::uint16_t Psf1StartOfSequence = 0xFFFE;

constexpr std::uint32_t Psf2Magic = 0x864AB572;
constexpr std::uint32_t Psf2HasTable = 0x01;
constexpr std::uint8_t Psf2EndOfGlyph = 0xFF;
constexpr std::uint8_t Psf2StartOfSequence = 0xFE;

// Characters in a table map to their first glyph; combining sequences are skipped,
// since a code page code stands for one character.
void readPsf1Table(ByteReader& reader, PsfFont& font) {
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (std::uint16_t value = reader.u16(); value != Psf1EndOfGlyph; value = reader.u16()) {
      if (value == Psf1StartOfSequence) inSequence = true;
      if (!inSequence) font.glyphByCharacter.emplace(value, glyph);
    }
  }
}

char32_t readUtf8Character(ByteReader& reader, std::uint8_t lead) {
  int continuationBytes = 0;
  char32_t character = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    continuationBytes = 1;
    character = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    continuationBytes = 2;
    character = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    continuationBytes = 3;
    character = lead & 0x07;
  } else {
    reader.fail("malformed UTF-8 in unicode table at offset " + std::to_string(reader.position() - 1));
  }
  for (int i = 0; i < continuationBytes; ++i) {
    const std::uint8_t next = reader.u8();
    if ((next & 0xC0) != 0x80) {
      reader.fail("malformed UTF-8 in unicode table at offset " + std::to_string(reader.position() - 1));
    }
    character = (character << 6) | (next & 0x3F);
  }
  return character;
}

void readPsf2Table(ByteReader& reader, PsfFont& font) {
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (std::uint8_t lead = reader.u8(); lead != Psf2EndOfGlyph; lead = reader.u8()) {
      if (lead == Psf2StartOfSequence) {
        inSequence = true;
        continue;
      }
      const char32_t character = readUtf8Character(reader, lead);
      if (!inSequence) font.glyphByCharacter.emplace(character, glyph);
    }
  }
}

void readBitmaps(ByteReader& reader, PsfFont& font) {
  const auto bytes = reader.take(font.glyphCount * font.bytesPerGlyph);
  font.bitmaps.assign(bytes.begin(), bytes.end());
}

PsfFont parsePsf1(ByteReader& reader, PsfFont font) {
  reader.seek(2);
  const std::uint8_t mode = reader.u8();
  font.height = reader.u8();
  font.width = 8;
  font.glyphCount = (mode & Psf1Has512Glyphs) ? 512 : 256;
  font.bytesPerGlyph = font.height;
  font.hasUnicodeTable = (mode & (Psf1HasTable | Psf1HasSequences)) != 0;
  if (font.height == 0) reader.fail("PSF1 header gives glyphs of height 0");
  readBitmaps(reader, font);
  if (font.hasUnicodeTable) readPsf1Table(reader, font);
  return font;
}

PsfFont parsePsf2(ByteReader& reader, PsfFont font) {
  reader.seek(4);
  const std::uint32_t version = reader.u32();
  const std::uint32_t headerSize = reader.u32();
  const std::uint32_t flags = reader.u32();
  const std::uint32_t glyphCount = reader.u32();
  const std::uint32_t bytesPerGlyph = reader.u32();
  font.height = reader.u32();
  font.width = reader.u32();
  if (version != 0) reader.fail("unknown PSF2 version " + std::to_string(version));
  if (font.width == 0 || font.height == 0 || font.width > 64 || font.height > 64) {
    reader.fail("implausible glyph size " + std::to_string(font.width) + " x " + std::to_string(font.height));
  }
  if (bytesPerGlyph != font.height * ((font.width + 7) / 8)) {
    reader.fail("glyph size " + std::to_string(bytesPerGlyph) + " bytes does not fit " + std::to_string(font.width) +
                " x " + std::to_string(font.height) + " dots");
  }
  if (glyphCount == 0 || glyphCount > 65536) {
    reader.fail("implausible glyph count " + std::to_string(glyphCount));
  }
  font.glyphCount = glyphCount;
  font.bytesPerGlyph = bytesPerGlyph;
  font.hasUnicodeTable = (flags & Psf2HasTable) != 0;
  reader.seek(headerSize);
  readBitmaps(reader, font);
  if (font.hasUnicodeTable) readPsf2Table(reader, font);
  return font;
}

PsfFont loadPsfFont(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readPossiblyCompressedFile(path);
  ByteReader reader(bytes, path);
  PsfFont font;
  font.path = path;
  if (bytes.size() >= 4 && ByteReader(bytes, path).u32() == Psf2Magic) {
    return parsePsf2(reader, std::move(font));
  }
  if (bytes.size() >= 2 && ByteReader(bytes, path).u16() == Psf1Magic) {
    return parsePsf1(reader, std::move(font));
  }
  reader.fail("not a PSF font (no PSF1 or PSF2 signature)");
}

// A font and the way its glyphs are found: by its unicode table, or by the code
// page its glyphs are laid out in.
class GlyphSource {
 public:
  GlyphSource(PsfFont font, const CodePage* layout, std::string layoutName)
      : font_(std::move(font)), layout_(layout), layoutName_(std::move(layoutName)) {}

  const PsfFont& font() const { return font_; }

  std::optional<std::size_t> glyphFor(char32_t character) const {
    if (layout_ == nullptr) {
      const auto found = font_.glyphByCharacter.find(character);
      if (found == font_.glyphByCharacter.end()) return std::nullopt;
      return found->second;
    }
    for (std::size_t code = 1; code < layout_->size(); ++code) {
      if ((*layout_)[code] == character) return code;
    }
    return std::nullopt;
  }

  std::string description() const {
    if (layout_ == nullptr) return font_.fileName();
    return font_.fileName() + " (code page " + layoutName_ + " order)";
  }

 private:
  PsfFont font_;
  const CodePage* layout_;
  std::string layoutName_;
};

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
  if (font.glyphCount < 256) {
    throw std::runtime_error(path + ": has only " + std::to_string(font.glyphCount) + " glyphs, a code page needs 256");
  }
  return GlyphSource(std::move(font), &codePageNamed(layoutName), layoutName);
}

std::string hexCode(unsigned value, int digits) {
  std::ostringstream text;
  text << std::uppercase << std::hex;
  text.width(digits);
  text.fill('0');
  text << value;
  return text.str();
}

// All 256 glyphs in code page 437 order; each code from the first source that has it.
std::vector<std::uint8_t> assembleCodePage437Set(const std::vector<GlyphSource>& sources, unsigned height) {
  std::vector<std::uint8_t> set(256 * height, 0);
  std::vector<std::string> missing;
  for (unsigned code = 1; code < 256; ++code) {
    const char32_t character = CodePage437[code];
    bool found = false;
    for (const GlyphSource& source : sources) {
      if (const auto glyph = source.glyphFor(character)) {
        const auto rows = source.font().glyph(*glyph);
        std::copy(rows.begin(), rows.end(), set.begin() + code * height);
        found = true;
        break;
      }
    }
    if (!found) {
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

std::string renderHeader(const std::vector<const GlyphSource*>& sources, const std::vector<std::uint8_t>& set8x8,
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

struct Options {
  std::string font8x8;
  std::string font8x16;
  std::string output;
  std::string layout8x8;
  std::string layout8x16;
  std::vector<std::string> fill8x8;
  std::vector<std::string> fill8x16;
};

std::vector<GlyphSource> openSources(const std::string& mainFont, const std::string& layout,
                                     const std::vector<std::string>& fillFonts, unsigned height) {
  std::vector<GlyphSource> sources;
  sources.push_back(openSource(mainFont, height, layout, false));
  for (const std::string& fill : fillFonts) sources.push_back(openSource(fill, height, "", true));
  return sources;
}

void run(const Options& options) {
  const auto sources8x8 = openSources(options.font8x8, options.layout8x8, options.fill8x8, 8);
  const auto sources8x16 = openSources(options.font8x16, options.layout8x16, options.fill8x16, 16);
  const auto set8x8 = assembleCodePage437Set(sources8x8, 8);
  const auto set8x16 = assembleCodePage437Set(sources8x16, 16);

  std::vector<const GlyphSource*> all;
  for (const auto& source : sources8x8) all.push_back(&source);
  for (const auto& source : sources8x16) all.push_back(&source);

  velkor::OutputFile header(options.output);
  const std::string text = renderHeader(all, set8x8, set8x16);
  std::fwrite(text.data(), 1, text.size(), header.stream());
  header.commit();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Writes a C++ header with the display adapter's 8 x 8 and 8 x 16 glyph sets in code "
      "page 437 order, taken from PSF console fonts (.psf or .psf.gz, PSF1 or PSF2).",
      "velkor_psf_import"};
  Options options;
  app.add_option("font8x8", options.font8x8, "8 x 8 PSF font")->required();
  app.add_option("font8x16", options.font8x16, "8 x 16 PSF font")->required();
  app.add_option("output", options.output, "header to write")->required();
  app.add_option("--layout-8x8", options.layout8x8,
                 "code page the 8 x 8 font's glyphs are laid out in, for a font without a "
                 "unicode table")
      ->check(CLI::IsMember({"437", "865"}));
  app.add_option("--layout-8x16", options.layout8x16,
                 "code page the 8 x 16 font's glyphs are laid out in, for a font without a "
                 "unicode table")
      ->check(CLI::IsMember({"437", "865"}));
  app.add_option("--fill-8x8", options.fill8x8,
                 "8 x 8 font with a unicode table for the codes the first one lacks "
                 "(repeatable, searched in order)");
  app.add_option("--fill-8x16", options.fill8x16,
                 "8 x 16 font with a unicode table for the codes the first one lacks "
                 "(repeatable, searched in order)");
  CLI11_PARSE(app, argc, argv);

  try {
    run(options);
  } catch (const std::exception& error) {
    std::cerr << "velkor_psf_import: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
