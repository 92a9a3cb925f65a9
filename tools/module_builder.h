// Lays a song's parts out as an EdLib D00 module, version 4 with one song:
// header, info text, song table, order lists, sequence pointers, sequences,
// instruments and the special-effect table.
#pragma once

#include "tools/song_assembler.h"
#include "tools/song_text.h"

namespace velkor::song {

// Throws SongTextError naming the line of the first fault (0 for the song
// as a whole).
AssembledSong buildModule(const SongText& song);

}  // namespace velkor::song
