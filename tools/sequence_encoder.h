// One pattern's events as the words of a D00 sequence: notes, ties, chords
// played as arpeggios, rests and holds split into the lengths a word holds,
// and the effect words for instruments, levels and vibrato.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/song_text.h"

namespace velkor::song {

// A compiled sequence and the range of notes it plays, for transposition checks.
struct Sequence {
  std::vector<std::uint16_t> words;
  int lowest = kHighestNote;
  int highest = kLowestNote;
};

// `instruments` gives each instrument's number by name. Throws SongTextError
// naming the line of the first fault.
Sequence encodeSequence(const Pattern& pattern, const std::map<std::string, std::size_t>& instruments);

}  // namespace velkor::song
