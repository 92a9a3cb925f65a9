/*
 * Walks a pattern's events once and appends 16-bit words to a sequence, closing it with 0xFFFF.
 * Instrument and level events become words at once, while gap and vibrato events only change state
 * that later notes use. Sounding events pass through soundingRows, putSounding and putNote, and
 * rows beyond what one note word holds go on through putLong as holds. An encoder serves a single
 * call of encode, since its state carries over and its result is moved out.
 */
#include "tools/sequence_encoder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace velkor::song {
namespace {

constexpr unsigned kMaxNoteRows = 32;
constexpr unsigned kMaxHoldRows = 64;

// Event words of a D00 sequence.
constexpr std::uint16_t kRestCode = 0x00;
constexpr std::uint16_t kHoldCode = 0x7E;
// Added to the high byte, which holds the rows minus one: 0x00 to 0x1F strikes a note, 0x20 to
// 0x3F ties it. Sharing that byte limits a note word to 32 rows, while rests and holds reach 64.
constexpr std::uint16_t kTieBase = 0x20;
constexpr std::uint16_t kVibratoEffect = 0x7000;
constexpr std::uint16_t kLevelEffect = 0x9000;
constexpr std::uint16_t kInstrumentEffect = 0xC000;
constexpr std::uint16_t kSequenceEnd = 0xFFFF;

// Turns one pattern's events into D00 sequence words.
class SequenceEncoder {
 public:
  SequenceEncoder(const Pattern& pattern, const std::map<std::string, std::size_t>& instruments)
      : pattern_(pattern), instruments_(instruments) {}

  Sequence encode() {
    bool instrumentChosen = false;
    const auto& events = pattern_.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
      const Event& event = events[i];
      switch (event.kind) {
        case EventKind::Instrument: {
          const auto found = instruments_.find(event.instrument);
          if (found == instruments_.end()) {
            fail(event.line, "unknown instrument '" + event.instrument + "'");
          }
          requireFollowingEvent(i);
          sequence_.words.push_back(static_cast<std::uint16_t>(kInstrumentEffect | found->second));
          instrumentChosen = true;
          break;
        }
        case EventKind::Level:
          requireFollowingEvent(i);
          sequence_.words.push_back(static_cast<std::uint16_t>(kLevelEffect | event.value));
          break;
        case EventKind::Gap:
          gap_ = static_cast<unsigned>(event.value);
          break;
        case EventKind::Vibrato:
          vibrato_ = static_cast<std::uint16_t>(kVibratoEffect | event.depth << 8 | event.value);
          break;
        case EventKind::Rest:
          putLong(kRestCode, event.rows);
          break;
        case EventKind::Hold:
          putLong(kHoldCode, event.rows);
          break;
        case EventKind::Note:
        case EventKind::Tie:
        case EventKind::Arpeggio:
          // A tie strikes no new note, so it may open a pattern before an instrument is chosen.
          if (!instrumentChosen && event.kind != EventKind::Tie) {
            fail(event.line, "pattern '" + pattern_.name + "' plays a note before choosing an instrument with '@name'");
          }
          putSounding(event, soundingRows(i));
          break;
      }
    }
    sequence_.words.push_back(kSequenceEnd);
    return std::move(sequence_);
  }

 private:
  // Rows tell events that take time from settings, whose rows stay 0, so further settings after
  // this one do not count.
  void requireFollowingEvent(std::size_t index) const {
    const auto& events = pattern_.events;
    const bool follows = std::any_of(events.begin() + static_cast<std::ptrdiff_t>(index) + 1, events.end(),
                                     [](const Event& e) { return e.rows > 0; });
    if (!follows) fail(events[index].line, "a setting at the end of a pattern has nothing to act on");
  }

  // A sounding event keeps its full length when a tie or hold continues it;
  // otherwise the gap is cut from its end and becomes a rest.
  unsigned soundingRows(std::size_t index) const {
    const auto& events = pattern_.events;
    const auto next = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(index) + 1, events.end(),
                                   [](const Event& e) { return e.rows > 0; });
    const bool continued = next != events.end() && (next->kind == EventKind::Tie || next->kind == EventKind::Hold);
    const Event& event = events[index];
    if (continued || gap_ == 0) return event.rows;
    // With a gap of 2, an 8-row note sounds for 6 rows. With a gap of 8 no row would be left, and
    // putNote needs at least one because it stores the length minus one.
    if (gap_ >= event.rows) {
      fail(event.line, "a note of " + std::to_string(event.rows) + " rows is not longer than the gap of " +
                           std::to_string(gap_) + " rows");
    }
    return event.rows - gap_;
  }

  void putSounding(const Event& event, unsigned rows) {
    // A chord counts with every note, even those its length leaves no time to play.
    for (const int note : event.notes) {
      sequence_.lowest = std::min(sequence_.lowest, note);
      sequence_.highest = std::max(sequence_.highest, note);
    }
    if (event.kind == EventKind::Arpeggio) {
      unsigned played = 0;
      for (std::size_t k = 0; played < rows; ++k) {
        // With arpeggioRows at 3, an 8-row chord is cut into lengths 3, 3 and 2; the first is
        // struck and the others are tied to it. arpeggioRows must be at least 1, or `played` would
        // not advance.
        const unsigned length = std::min(pattern_.arpeggioRows, rows - played);
        putNote(event.notes[k % event.notes.size()], length, k > 0, false);
        played += length;
      }
    } else {
      putNote(event.notes.front(), rows, event.kind == EventKind::Tie, event.vibrato);
    }
    if (rows < event.rows) putLong(kRestCode, event.rows - rows);
  }

  void putNote(int note, unsigned rows, bool tied, bool vibrato) {
    if (vibrato) {
      if (!vibrato_) fail(pattern_.line, "pattern '" + pattern_.name + "' uses 'v' before 'vibrato=speed,depth'");
      sequence_.words.push_back(*vibrato_);
    }
    const unsigned first = std::min(rows, kMaxNoteRows);
    // A tied 40-row note 57 gives 0x20 + 32 - 1 = 0x3F, so the word is 0x3F39, and the other 8
    // rows follow as the hold word 0x077E.
    const unsigned hi = (tied ? kTieBase : 0) + first - 1;
    sequence_.words.push_back(static_cast<std::uint16_t>(hi << 8 | static_cast<unsigned>(note)));
    if (rows > first) putLong(kHoldCode, rows - first);
  }

  void putLong(std::uint16_t code, unsigned rows) {
    // A 100-row rest becomes 0x3F00 for 64 rows and 0x2300 for the other 36.
    while (rows > 0) {
      const unsigned length = std::min(rows, kMaxHoldRows);
      sequence_.words.push_back(static_cast<std::uint16_t>((length - 1) << 8 | code));
      rows -= length;
    }
  }

  const Pattern& pattern_;
  const std::map<std::string, std::size_t>& instruments_;
  Sequence sequence_;
  unsigned gap_ = 0;
  std::optional<std::uint16_t> vibrato_;
};

}  // namespace

Sequence encodeSequence(const Pattern& pattern, const std::map<std::string, std::size_t>& instruments) {
  return SequenceEncoder(pattern, instruments).encode();
}

}  // namespace velkor::song
