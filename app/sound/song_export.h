// The built-in song on its own, for players outside the show, in the format
// the file's name asks for:
// - .d00: the module as stored. Its header gives a replay rate of 70 ticks a
//   second while the show ticks it 140 times, so standalone D00 players play
//   it at half tempo.
// - .vgm: one pass at the show's tempo, the song alone, with a loop point
//   where it starts over and a GD3 tag; VGM players loop it for ever.
// - .wav: the song alone through the chosen emulator at the chosen rate, two
//   passes and then a fade of ten seconds, as VGM players render a loop.
#pragma once

#include "app/cli/sound_options.h"

namespace velkor {

// Writes the song to options.exportSong; throws std::runtime_error naming
// the path on failure.
void exportSong(const SoundOptions& options);

}  // namespace velkor
