/*
 * Loads a console font file whole, tells PSF1 from PSF2 by its first bytes and fills the same
 * PsfFont from either. Header, bitmaps and unicode table are read in that order through one
 * ByteReader, whose position carries over from step to step. The table has no offset of its own
 * and starts where the bitmaps end, so readBitmaps has to run before the table readers.
 */
#include "tools/psf_font.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/quoting/utf8.h"
#include "tools/gzip_file.h"

namespace velkor::font {

namespace {

constexpr std::size_t MaxFontFileBytes = 16 * 1024 * 1024;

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

std::vector<std::uint8_t> readFontFile(const std::string& path) {
  GzipFile file(path);
  std::vector<std::uint8_t> contents;
  std::array<std::uint8_t, 65536> chunk{};
  while (const std::size_t count = file.read(chunk)) {
    contents.insert(contents.end(), chunk.begin(), chunk.begin() + count);
    // The limit counts decompressed bytes, so a small compressed file that expands enormously is
    // stopped within one chunk of passing it.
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

  std::size_t position() const { return position_; }

  void seek(std::size_t position) {
    // A position equal to the size is allowed and means nothing is left. Refusing larger ones
    // keeps position_ within the size, which the subtraction in take relies on.
    if (position > bytes_.size()) fail("file ends before offset " + std::to_string(position));
    position_ = position;
  }

  std::uint8_t peek() const {
    if (position_ == bytes_.size()) fail("file is truncated");
    return bytes_[position_];
  }

  std::uint8_t u8() { return take(1)[0]; }

  std::uint16_t u16() {
    const auto b = take(2);
    // The low byte comes first: the bytes 36 04 give 0x0436.
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }

  std::uint32_t u32() {
    const auto b = take(4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }

  std::span<const std::uint8_t> take(std::size_t count) {
    // Comparing with what is left, instead of adding count to position_, cannot overflow for a
    // huge count.
    if (count > bytes_.size() - position_) fail("file is truncated");
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

  // The bytes from the position to the end, as text.
  std::string_view rest() const {
    return {reinterpret_cast<const char*>(bytes_.data()) + position_, bytes_.size() - position_};
  }

  [[noreturn]] void fail(const std::string& reason) const { throw std::runtime_error(name_ + ": " + reason); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string name_;
  std::size_t position_ = 0;
};

// Characters in a table map to their first glyph; combining sequences are skipped,
// since a code page code stands for one character.
void readPsf1Table(ByteReader& reader, PsfFont& font) {
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (std::uint16_t value = reader.u16(); value != Psf1EndOfGlyph; value = reader.u16()) {
      // The flag stays set up to the end mark, so everything after the first sequence mark is
      // skipped: 0041 FFFE 0041 030A FFFF maps only U+0041.
      if (value == Psf1StartOfSequence) inSequence = true;
      // emplace keeps an entry that already exists, so the lowest glyph index wins for a character
      // listed twice.
      if (!inSequence) font.glyphByCharacter.emplace(value, glyph);
    }
  }
}

char32_t readUtf8Character(ByteReader& reader) {
  const auto character = decodeUtf8(reader.rest());
  if (!character) reader.fail("malformed UTF-8 in unicode table at offset " + std::to_string(reader.position()));
  // The position moves only after a successful decode, so the error above gives the offset where
  // the bad character starts.
  reader.take(character->length);
  return character->value;
}

// A glyph's entries end at 0xFF, and 0xFE starts its combining sequences. Neither
// byte can begin a UTF-8 character, so the next byte tells a mark from a character.
void readPsf2Table(ByteReader& reader, PsfFont& font) {
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    // The lead byte is only peeked at, because readUtf8Character needs it again when it turns out
    // to start a character.
    for (std::uint8_t lead = reader.peek(); lead != Psf2EndOfGlyph; lead = reader.peek()) {
      if (lead == Psf2StartOfSequence) {
        reader.take(1);
        inSequence = true;
        continue;
      }
      const char32_t character = readUtf8Character(reader);
      if (!inSequence) font.glyphByCharacter.emplace(character, glyph);
    }
    reader.take(1);  // the end mark
  }
}

void readBitmaps(ByteReader& reader, PsfFont& font) {
  // The bytes are copied into the font because the span only views loadPsfFont's local buffer,
  // which is gone once the font is returned.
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
  // Either flag means that a table follows the bitmaps.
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
  // These bounds come before the size check below so that its product stays small, at most 64 rows
  // of 8 bytes.
  if (font.width == 0 || font.height == 0 || font.width > 64 || font.height > 64) {
    reader.fail("implausible glyph size " + std::to_string(font.width) + " x " + std::to_string(font.height));
  }
  // Each row is padded to whole bytes: a glyph of 12 x 24 dots takes 2 bytes a row, 48 in all.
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
  // The bitmaps start where the header says it ends, so any extra header bytes are skipped.
  reader.seek(headerSize);
  readBitmaps(reader, font);
  if (font.hasUnicodeTable) readPsf2Table(reader, font);
  return font;
}

}  // namespace

std::string PsfFont::fileName() const { return std::filesystem::path(path).filename().string(); }

PsfFont loadPsfFont(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readFontFile(path);
  ByteReader reader(bytes, path);
  PsfFont font;
  font.path = path;
  // The signature is read with a temporary reader, which leaves the main one at the start. The
  // size tests let a very short file reach the "not a PSF font" error instead of failing as
  // truncated.
  if (bytes.size() >= 4 && ByteReader(bytes, path).u32() == Psf2Magic) {
    return parsePsf2(reader, std::move(font));
  }
  if (bytes.size() >= 2 && ByteReader(bytes, path).u16() == Psf1Magic) {
    return parsePsf1(reader, std::move(font));
  }
  reader.fail("not a PSF font (no PSF1 or PSF2 signature)");
}

}  // namespace velkor::font
