// Song text read into its parts, as the parser gives them to the sequence
// encoder and the module builder, and the note range and channel count of
// the EdLib D00 modules they make.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/song_assembler.h"

namespace velkor::song {

inline constexpr std::size_t kChannels = 9;
inline constexpr int kLowestNote = 1;    // D00 note 0 is the rest code
inline constexpr int kHighestNote = 95;  // block 7, B

[[noreturn]] inline void fail(std::size_t line, const std::string& message) { throw SongTextError(line, message); }

struct Operator {
  int multiple = 0, level = 0, ksl = 0, attack = 0, decay = 0, sustain = 0, release = 0, wave = 0;
  bool tremolo = false, vibrato = false, sustaining = false, keyScaleRate = false;

  std::uint8_t attackDecay() const { return static_cast<std::uint8_t>(attack << 4 | decay); }
  std::uint8_t sustainRelease() const { return static_cast<std::uint8_t>(sustain << 4 | release); }
  std::uint8_t scaleLevel() const { return static_cast<std::uint8_t>(ksl << 6 | level); }
  std::uint8_t character() const {
    return static_cast<std::uint8_t>(tremolo << 7 | vibrato << 6 | sustaining << 5 | keyScaleRate << 4 | multiple);
  }
};

struct Instrument {
  std::string name;
  std::size_t line = 0;
  std::optional<Operator> modulator, carrier;
  int feedback = 0;
  bool additive = false;
  int finetune = 0;
};

enum class EventKind { Note, Tie, Arpeggio, Rest, Hold, Instrument, Level, Gap, Vibrato };

struct Event {
  EventKind kind = EventKind::Note;
  std::size_t line = 0;
  unsigned rows = 0;
  std::vector<int> notes;  // one for Note and Tie, the chord for Arpeggio
  bool vibrato = false;
  std::string instrument;
  int value = 0;  // Level, Gap; Vibrato speed
  int depth = 0;  // Vibrato
};

struct Pattern {
  std::string name;
  std::size_t line = 0;
  std::vector<Event> events;
  unsigned rows = 0;
  unsigned arpeggioRows = 1;
};

struct OrderEntry {
  std::string pattern;
  int transpose = 0;
  std::size_t line = 0;
};

struct Channel {
  std::vector<OrderEntry> entries;
  std::size_t line = 0;
};

struct SongText {
  std::string title, composer, info;
  int speed = 0;
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::array<Channel, kChannels> channels;
};

}  // namespace velkor::song
