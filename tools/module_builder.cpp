/*
 * Turns a parsed song into one flat byte image whose tables refer to each other by 16-bit offsets
 * from its start. Everything is checked and every used pattern encoded before the first byte is
 * written, so the writing steps can rely on names that resolve and channels of equal length. Bytes
 * are then only appended to one shared buffer, and the current size serves as the offset of
 * whatever comes next. Tables that point forward are reserved as zeros and patched once their
 * targets have been placed.
 */
#include "tools/module_builder.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sequence_encoder.h"

namespace velkor::song {
namespace {

// Order-list words.
constexpr std::uint16_t kTransposeUp = 0x8000;
// The amount sits in the low byte, so it has to stay below 256: up by 256 would give 0x8100, which
// reads as down by 0.
constexpr std::uint16_t kTransposeDown = 0x8100;
constexpr std::uint16_t kChannelStop = 0xFFFE;
constexpr std::uint16_t kJump = 0xFFFF;

// Lays the module out: header, info text, song table, order lists, sequence
// pointers, sequences, instruments and the special-effect table.
class ModuleBuilder {
 public:
  // Keeps a reference, so the song must outlive the builder.
  explicit ModuleBuilder(const SongText& song) : song_(song) {}

  // Can run only once per builder, since the finished buffer is moved out at the end.
  AssembledSong build() {
    checkHeader();
    const auto used = usedPatterns();
    std::map<std::string, std::size_t> instrumentIndex;
    // An instrument's number is its position in the song. The table further down is written in the
    // same order and includes unused instruments, so these numbers stay valid.
    for (std::size_t i = 0; i < song_.instruments.size(); ++i) {
      instrumentIndex[song_.instruments[i].name] = i;
    }
    std::map<std::string, std::size_t> sequenceIndex;
    std::vector<Sequence> sequences;
    // Sequences are numbered by their place among the used patterns, and a pattern played by
    // several channels is stored once.
    for (const Pattern* pattern : used) {
      sequenceIndex[pattern->name] = sequences.size();
      sequences.push_back(encodeSequence(*pattern, instrumentIndex));
    }
    // Has to follow the encoding, because the range check needs the lowest and highest note of
    // each sequence.
    const unsigned passRows = checkChannels(sequences, sequenceIndex);

    putHeader();
    putInfo();
    const std::size_t songTable = here();
    // Reserves the song table, as the order lists it points to have no offsets yet. Words past the
    // last channel stay zero.
    bytes_.resize(bytes_.size() + 32, 0);
    std::array<std::uint16_t, kChannels> orderOffsets{};
    for (std::size_t c = 0; c < kChannels; ++c) {
      orderOffsets[c] = here();
      putOrderList(song_.channels[c], sequenceIndex);
    }
    for (std::size_t c = 0; c < kChannels; ++c) patchWord(songTable + 2 * c, orderOffsets[c]);

    const std::size_t pointerTable = here();
    bytes_.resize(bytes_.size() + 2 * sequences.size(), 0);
    for (std::size_t s = 0; s < sequences.size(); ++s) {
      // With three sequences and the table at 0x0200, the first sequence starts at 0x0206, and
      // that value goes into the word at 0x0200.
      patchWord(pointerTable + 2 * s, here());
      for (const auto word : sequences[s].words) putWord(word);
    }
    const std::size_t instrumentTable = here();
    for (const Instrument& instrument : song_.instruments) putInstrument(instrument);
    const std::size_t effectTable = here();
    putInertEffect();

    // The five offset words start at 107: 11 bytes of signature and settings, then three 32-byte
    // fields.
    patchWord(107, songTable);
    patchWord(109, pointerTable);
    patchWord(111, instrumentTable);
    patchWord(113, kInfoOffset);
    patchWord(115, effectTable);
    // Offsets are cut to 16 bits while building. As the buffer never shrinks, an offset that
    // wrapped implies a final size caught here.
    if (bytes_.size() > 0xFFFF) fail(0, "the module is larger than 64 KiB");
    return {std::move(bytes_), passRows, static_cast<unsigned>(song_.speed)};
  }

 private:
  static constexpr std::size_t kHeaderSize = 119;
  static constexpr std::size_t kInfoOffset = kHeaderSize;

  void checkHeader() const {
    if (song_.title.empty()) fail(0, "the song has no 'title'");
    if (song_.composer.empty()) fail(0, "the song has no 'composer'");
    if (song_.speed == 0) fail(0, "the song has no 'speed'");
  }

  // Keeps song order and returns pointers into the song. Names that match no pattern are passed
  // over here and reported by checkChannels.
  std::vector<const Pattern*> usedPatterns() const {
    std::vector<const Pattern*> used;
    for (const Pattern& pattern : song_.patterns) {
      const bool isUsed = std::any_of(song_.channels.begin(), song_.channels.end(), [&](const Channel& c) {
        return std::any_of(c.entries.begin(), c.entries.end(),
                           [&](const OrderEntry& e) { return e.pattern == pattern.name; });
      });
      if (isUsed) used.push_back(&pattern);
    }
    return used;
  }

  // Every channel that plays must name known patterns, keep its notes in
  // range when transposed and last as long as the others, so that all of
  // them jump back together.
  unsigned checkChannels(const std::vector<Sequence>& sequences,
                         const std::map<std::string, std::size_t>& sequenceIndex) const {
    // The first channel with entries sets the length that later ones must match; empty channels
    // are left out of the comparison.
    std::optional<unsigned> passRows;
    std::size_t firstLine = 0;
    for (std::size_t c = 0; c < kChannels; ++c) {
      const Channel& channel = song_.channels[c];
      if (channel.entries.empty()) continue;
      unsigned rows = 0;
      for (const OrderEntry& entry : channel.entries) {
        const auto found = sequenceIndex.find(entry.pattern);
        if (found == sequenceIndex.end()) fail(entry.line, "unknown pattern '" + entry.pattern + "'");
        const Sequence& sequence = sequences[found->second];
        // If lowest lies above highest there is no note range to shift, so any transpose is
        // accepted.
        if (sequence.lowest <= sequence.highest &&
            (sequence.lowest + entry.transpose < kLowestNote || sequence.highest + entry.transpose > kHighestNote)) {
          fail(entry.line, "pattern '" + entry.pattern + "' transposed by " + std::to_string(entry.transpose) +
                               " leaves the note range c#0..b7");
        }
        rows += patternRows(entry.pattern);
      }
      if (!passRows) {
        passRows = rows;
        firstLine = channel.line;
      } else if (rows != *passRows) {
        fail(channel.line, "channel " + std::to_string(c) + " lasts " + std::to_string(rows) +
                               " rows, but the channel on line " + std::to_string(firstLine) + " lasts " +
                               std::to_string(*passRows));
      }
    }
    if (!passRows) fail(0, "no channel plays anything");
    return *passRows;
  }

  // The name must exist, since the search result is dereferenced directly; checkChannels looks it
  // up first.
  unsigned patternRows(const std::string& name) const {
    return std::find_if(song_.patterns.begin(), song_.patterns.end(), [&](const Pattern& p) { return p.name == name; })
        ->rows;
  }

  std::uint16_t here() const { return static_cast<std::uint16_t>(bytes_.size()); }

  void putWord(std::uint16_t word) {
    bytes_.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(word >> 8));
  }

  // Overwrites two bytes that must already be in the buffer, low byte first like putWord.
  void patchWord(std::size_t offset, std::size_t word) {
    bytes_[offset] = static_cast<std::uint8_t>(word & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>(word >> 8 & 0xFF);
  }

  // Writes exactly width bytes, cutting longer text and filling shorter text with spaces, so later
  // header fields keep their fixed offsets.
  void putText(const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
    }
  }

  void putHeader() {
    for (const std::uint8_t b : {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66}) bytes_.push_back(b);
    bytes_.push_back(0);   // type
    bytes_.push_back(4);   // version
    bytes_.push_back(70);  // replay rate
    bytes_.push_back(1);   // songs
    bytes_.push_back(0);   // sound card
    putText(song_.title, 32);
    putText(song_.composer, 32);
    bytes_.resize(bytes_.size() + 32, 0);  // reserved
    bytes_.resize(bytes_.size() + 10, 0);  // table offsets, patched at the end
    // Brings the header to 119 bytes, which is where the info text is expected to begin.
    putWord(0xFFFF);
  }

  // The info text ends with a zero byte; padding keeps the tables after it on even offsets.
  void putInfo() {
    for (const char c : song_.info) bytes_.push_back(static_cast<std::uint8_t>(c));
    bytes_.push_back(0);
    // Five characters of info end at 119 + 5 + 1 = 125, so one more zero moves the next table to
    // 126.
    if (bytes_.size() % 2 != 0) bytes_.push_back(0);
  }

  void putOrderList(const Channel& channel, const std::map<std::string, std::size_t>& sequenceIndex) {
    putWord(static_cast<std::uint16_t>(song_.speed));
    if (channel.entries.empty()) {
      // A silent channel still gets a list of its own, so its song table entry has a valid target.
      putWord(kChannelStop);
      return;
    }
    // The transpose stays set across entries and across the jump back, so the
    // first entry states its own whenever the list transposes at all.
    const bool transposes = std::any_of(channel.entries.begin(), channel.entries.end(),
                                        [](const OrderEntry& e) { return e.transpose != 0; });
    std::optional<int> current;
    for (const OrderEntry& entry : channel.entries) {
      // An unset current differs from every amount, even 0. Transposes 0, 0, -3, -3, 2 therefore
      // write 0x8000, 0x8103 and 0x8002, before the first, third and fifth entries.
      if (transposes && current != entry.transpose) {
        const int amount = entry.transpose;
        putWord(static_cast<std::uint16_t>(amount >= 0 ? kTransposeUp | amount : kTransposeDown | -amount));
        current = amount;
      }
      // Sequence numbers stay below the 0x8000 command words, because the pointers of 0x8000
      // sequences alone would exceed the module size limit.
      putWord(static_cast<std::uint16_t>(sequenceIndex.at(entry.pattern)));
    }
    putWord(kJump);
    // The jump's target: 0 sends the channel back to the start of its list.
    putWord(0);
  }

  // Both operators must be set, as they are dereferenced directly. The record is always 16 bytes,
  // carrier before modulator.
  void putInstrument(const Instrument& instrument) {
    const Operator& c = *instrument.carrier;
    const Operator& m = *instrument.modulator;
    const std::array<std::uint8_t, 16> data{
        c.attackDecay(),
        c.sustainRelease(),
        c.scaleLevel(),
        c.character(),
        static_cast<std::uint8_t>(c.wave),
        m.attackDecay(),
        m.sustainRelease(),
        m.scaleLevel(),
        m.character(),
        static_cast<std::uint8_t>(m.wave),
        static_cast<std::uint8_t>(instrument.feedback << 1 | (instrument.additive ? 1 : 0)),
        static_cast<std::uint8_t>(instrument.finetune),
        0,
        0,  // no hard restart
        0,
        0};
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }

  // The player insists that the special-effect table lies inside the module,
  // so it holds one entry that nothing selects.
  void putInertEffect() {
    putWord(0);              // instrument
    bytes_.push_back(0);     // semitone offset
    bytes_.push_back(0xFF);  // modulator level: keep
    bytes_.push_back(0);     // level step
    bytes_.push_back(0);     // duration
    putWord(0xFFFF);         // last entry
  }

  const SongText& song_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

AssembledSong buildModule(const SongText& song) { return ModuleBuilder(song).build(); }

}  // namespace velkor::song
