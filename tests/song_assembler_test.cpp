// The song compiler: how notation becomes D00 words, and that faulty song
// text is refused with the line it is on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"
#include "tools/song_assembler.h"

namespace velkor {
namespace {

// Four rows a step, a bar of four steps.
const std::string kHead =
    "title t\n"
    "composer c\n"
    "speed 36\n"
    "step 4\n"
    "bar 16\n"
    "instrument lead\n"
    "  modulator multiple=1 level=20 attack=15 decay=2 sustain=3 release=4\n"
    "  carrier multiple=2 level=0 attack=14 decay=1 sustain=2 release=5 wave=1 sustaining vibrato\n"
    "  feedback 5\n"
    "  connection additive\n"
    "  finetune 3\n"
    "end\n";

std::string songWith(const std::string& patternBody, const std::string& channels = "channel 0 p\n") {
  return kHead + "pattern p\n" + patternBody + "end\n" + channels;
}

struct Module {
  std::vector<std::uint8_t> bytes;

  // Words are stored low byte first. at() throws past the end, so a bad offset fails the test
  // instead of reading stray memory.
  std::uint16_t word(std::size_t offset) const {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
  }
  // The closing word is part of the result. If it is missing, the walk runs on until word()
  // throws.
  std::vector<std::uint16_t> wordsFrom(std::size_t offset, std::uint16_t last) const {
    std::vector<std::uint16_t> words;
    do {
      words.push_back(word(offset));
      offset += 2;
    } while (words.back() != last);
    return words;
  }
  // Two steps: the word at 109 locates a table of two-byte offsets, and entry `number` of that
  // table locates the sequence.
  std::vector<std::uint16_t> sequence(std::size_t number) const {
    return wordsFrom(word(word(109) + 2 * number), 0xFFFF);
  }
  // The first word is the speed, so the second tells which ending to look for: a silent channel
  // has 0xFFFE there. Other lists end in 0xFFFF plus one more word, which wordsFrom does not
  // reach. For {36, 0x8000, 0, 0x8002, 0, 0xFFFF, 0} it returns six words, and the seventh is read
  // at at + 12.
  std::vector<std::uint16_t> orderList(std::size_t channel) const {
    const std::size_t at = word(word(107) + 2 * channel);
    std::vector<std::uint16_t> words = wordsFrom(at, word(at + 2) == 0xFFFE ? 0xFFFE : 0xFFFF);
    if (words.back() == 0xFFFF) words.push_back(word(at + 2 * words.size()));
    return words;
  }
};

Module assemble(const std::string& text) { return {assembleSong(text).module}; }

TEST(SongAssembler, NotesTiesHoldsRestsAndChords) {
  const Module module = assemble(songWith("  | @lead c4 ~d4:2 - |\n  | r:2 [c4 e4]:2 |\n"));
  // The high byte is the length in rows less one, plus 0x20 for a tie: ~d4:2 lasts 8 rows, so 0x07
  // + 0x20 = 0x27. The low byte is the note in semitones, with c4 at 0x30 and d4 at 0x32. The
  // chord's 8 rows alternate between its notes, and its first note is not tied.
  EXPECT_EQ(module.sequence(0),
            (std::vector<std::uint16_t>{0xC000,                  // instrument 0
                                        0x0330,                  // c4, 4 rows
                                        0x2732,                  // tied d4, 8 rows
                                        0x037E,                  // hold, 4 rows
                                        0x0700,                  // rest, 8 rows
                                        0x0030, 0x2034, 0x2030,  // c4 e4 c4 e4 ..., a row each, tied
                                        0x2034, 0x2030, 0x2034, 0x2030, 0x2034, 0xFFFF}));
}

TEST(SongAssembler, GapsLongNotesVibratoAndLevel) {
  const Module module =
      assemble(songWith("  | @lead gap=1 vibrato=1,10 c4v level=5 d4:3 |\n  | e4:4 |\n"
                        "  | gap=0 e4:2 f4:2 |\n"));
  // A gap is taken out of the note's own time: c4 has 4 rows, so it sounds for 3 (0x02) and 0x0000
  // rests for 1, which keeps the bar at 16 rows. With gap=0 no rest follows. Vibrato 1,10 packs as
  // 0x7A01, the 10 being the 0xA.
  EXPECT_EQ(module.sequence(0),
            (std::vector<std::uint16_t>{0xC000, 0x7A01, 0x0230, 0x0000,  // vibrato, c4 for 3 rows, a row of gap
                                        0x9005, 0x0A32, 0x0000,          // level 5, d4 for 11 rows, gap
                                        0x0E34, 0x0000,                  // e4 for 15 rows, gap
                                        0x0734, 0x0735, 0xFFFF}));
  const Module longNote = assemble(songWith("  | @lead c4:4 | -:4 | c4:4 | -:4 |\n"));
  EXPECT_EQ(longNote.sequence(0), (std::vector<std::uint16_t>{0xC000, 0x0F30, 0x0F7E, 0x0F30, 0x0F7E, 0xFFFF}));
  // Since 0x20 marks a tie, one note word holds at most 32 rows. c4:12 lasts 48, so it becomes 32
  // rows (0x1F30) and a hold of 16 (0x0F7E). A rest has no such limit at 32: all 64 rows fit in
  // 0x3F00.
  std::string wideBars = songWith("  | @lead c4:12 ~d4:4 | r:16 |\n");
  wideBars.replace(wideBars.find("bar 16"), 6, "bar 64");
  EXPECT_EQ(assemble(wideBars).sequence(0),
            (std::vector<std::uint16_t>{0xC000, 0x1F30, 0x0F7E, 0x2F32, 0x3F00, 0xFFFF}));
}

TEST(SongAssembler, OrderListsTransposeAndLoop) {
  const Module module = assemble(songWith("  | @lead c4:4 |\n", "channel 0 p p+2\nchannel 1 p-1*2\n"));
  // Each transposition word comes before its sequence number, 0x8002 for two semitones up and
  // 0x8101 for one down. p-1*2 writes it once and then names sequence 0 twice. Both channels last
  // two patterns, as channels of unequal length are refused.
  EXPECT_EQ(module.orderList(0), (std::vector<std::uint16_t>{36, 0x8000, 0, 0x8002, 0, 0xFFFF, 0}));
  EXPECT_EQ(module.orderList(1), (std::vector<std::uint16_t>{36, 0x8101, 0, 0, 0xFFFF, 0}));
  for (std::size_t channel = 2; channel < 9; ++channel) {
    EXPECT_EQ(module.orderList(channel), (std::vector<std::uint16_t>{36, 0xFFFE})) << channel;
  }
  // Three passes through a pattern of 16 rows.
  EXPECT_EQ(assembleSong(songWith("  | @lead c4:4 |\n", "channel 0 p*3\n")).passRows, 48u);
}

TEST(SongAssembler, InstrumentBytes) {
  const Module module = assemble(songWith("  | @lead c4:4 |\n"));
  const std::size_t at = module.word(111);
  const std::vector<std::uint8_t> instrument(module.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                             module.bytes.begin() + static_cast<std::ptrdiff_t>(at + 16));
  // The carrier comes first, though the text gives the modulator first. Attack and decay share a
  // byte, as do sustain and release: 14 and 1 give 0xE1. In 0x62 the multiple 2 is joined by 0x20
  // for sustaining and 0x40 for vibrato. 0x0B is feedback 5 shifted up one bit, plus 1 for
  // additive.
  EXPECT_EQ(instrument, (std::vector<std::uint8_t>{0xE1, 0x25, 0x00, 0x62, 0x01,  // carrier
                                                   0xF2, 0x34, 0x14, 0x01, 0x00,  // modulator
                                                   0x0B, 3, 0, 0, 0, 0}));
}

struct Malformed {
  const char* what;
  std::string text;
  std::size_t line;
  const char* message;
};

std::vector<Malformed> malformedSongs() {
  const std::string good = "  | @lead c4:4 |\n";
  // Each text should have one fault only, so that no other check answers first: in the gap case
  // the bar still adds up to 16 rows, but a gap of 4 leaves nothing of the first c4. c0 would be
  // note 0, which is the rest. c4 is 48, so p+60 reaches 108, beyond b7 at 95. A pattern without
  // an end is reported at its opening line, 13.
  return {
      {"unknown keyword", "tempo 5\n" + songWith(good), 1, "unknown keyword 'tempo'"},
      {"bad note", songWith("  | @lead h4:4 |\n"), 14, "'h4' is not a note"},
      {"note out of range", songWith("  | @lead c0:4 |\n"), 14, "outside c#0..b7"},
      {"short bar", songWith("  | @lead c4:4 | c4:3 |\n"), 14, "bar 2 holds 12 rows, a bar is 16"},
      {"no bar lines", songWith("  @lead c4:4\n"), 14, "starts and ends with a bar line"},
      {"open chord", songWith("  | @lead [c4 e4:4 |\n"), 14, "has no closing ']'"},
      {"unknown instrument", songWith("  | @bass c4:4 |\n"), 14, "unknown instrument 'bass'"},
      {"note before instrument", songWith("  | c4:4 |\n"), 14, "before choosing an instrument"},
      {"gap swallows note", songWith("  | @lead gap=4 c4 c4:3 |\n"), 14, "is not longer than the gap"},
      {"unknown pattern", songWith(good, "channel 0 q\n"), 16, "unknown pattern 'q'"},
      {"transposed out of range", songWith(good, "channel 0 p+60\n"), 16, "leaves the note range"},
      {"channels differ", songWith(good, "channel 0 p\nchannel 1 p*2\n"), 17, "channel 1 lasts 32 rows"},
      {"value out of range",
       kHead.substr(0, kHead.find("instrument")) +
           "instrument x\n  modulator multiple=1 level=0 attack=16 decay=0 sustain=0 release=0\n",
       7, "attack 16 is outside 0..15"},
      {"missing field",
       kHead.substr(0, kHead.find("instrument")) +
           "instrument x\n  carrier multiple=1 level=0 attack=1 decay=0 sustain=0\n",
       7, "lacks 'release='"},
      {"title too long", "title " + std::string(40, 'x') + "\n" + songWith(good), 1, "longer than 31 characters"},
      {"pattern defined twice", songWith(good) + "pattern p\n", 17, "pattern 'p' is defined twice"},
      {"pattern without end", kHead + "pattern p\n" + good, 13, "pattern 'p' has no 'end'"},
      {"no title", songWith(good).substr(songWith(good).find('\n') + 1), 0, "the song has no 'title'"},
  };
}

TEST(SongAssembler, RefusesMalformedTextNamingTheLine) {
  for (const Malformed& song : malformedSongs()) {
    SCOPED_TRACE(song.what);
    try {
      assembleSong(song.text);
      ADD_FAILURE() << "accepted";
    } catch (const SongTextError& error) {
      EXPECT_EQ(error.line(), song.line);
      EXPECT_NE(std::string(error.what()).find(song.message), std::string::npos) << error.what();
    }
  }
}

// Runs the built compiler as a separate program, so its arguments, exit status, messages and files
// are tested along with the assembler.
class SongCompiler : public ::testing::Test {
 protected:
  // Runs the compiler on `text`; returns its exit status and keeps its stderr.
  int compile(const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the text is fully written before
    // the compiler opens it.
    std::ofstream(directory_ / "song.txt") << text;
    const std::string command = std::string(VELKOR_SONG_COMPILER) + " " + (directory_ / "song.txt").string() + " " +
                                (directory_ / "song_module.h").string() + " " + (directory_ / "song.d00").string() +
                                " 2>" + (directory_ / "stderr.txt").string();
    return std::system(command.c_str());
  }
  std::string read(const std::string& name) const { return testing::readFile(directory_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(directory_ / name); }
  // Counts whatever is in the directory, including stderr.txt, which the shell creates on every
  // run.
  std::size_t fileCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory_.path()), {}));
  }

  testing::TempDir directory_;
};

TEST_F(SongCompiler, WritesTheModuleAndItsHeader) {
  const std::string text = songWith("  | @lead c4:4 |\n");
  ASSERT_EQ(compile(text), 0) << read("stderr.txt");
  // The same text assembled in this process gives the bytes and the size that the compiler's two
  // files must agree with.
  const auto module = assembleSong(text).module;
  EXPECT_EQ(read("song.d00"), std::string(module.begin(), module.end()));
  EXPECT_NE(read("song_module.h")
                .find("inline constexpr std::array<std::uint8_t, " + std::to_string(module.size()) + "> SongModule"),
            std::string::npos);
  EXPECT_NE(read("song_module.h").find("SongPassRows = 16;"), std::string::npos);
  EXPECT_NE(read("song_module.h").find("SongSpeed = 36;"), std::string::npos);
}

TEST_F(SongCompiler, FailsWithFileAndLineAndLeavesNothingBehind) {
  EXPECT_NE(compile(songWith("  | @lead c4:4 | c4:3 |\n")), 0);
  EXPECT_NE(read("stderr.txt").find("song.txt:14: error: bar 2 holds 12 rows"), std::string::npos)
      << read("stderr.txt");
  EXPECT_FALSE(exists("song.d00"));
  EXPECT_FALSE(exists("song_module.h"));
  // Counting also catches a leftover under a name the checks above do not know, such as a
  // temporary file.
  EXPECT_EQ(fileCount(), 2u);  // the song text and the captured stderr
}

}  // namespace
}  // namespace velkor
