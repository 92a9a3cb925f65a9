// What the files of a run say about themselves: the song's title and its
// composers as the module's header keeps them, the intro's name as its title
// screen shows it, the year, and the module's own notes. The GD3 tag of a
// VGM file, the LIST/INFO chunk of a WAV file and a film's tags all read
// them from here.
#pragma once

#include <string>

#include "app/sound/formats/vgm_writer.h"
#include "app/sound/formats/wav_writer.h"

namespace velkor {

struct SongCredits {
  std::string title;   // the song's
  std::string artist;  // who made it
  std::string intro;   // the production the song belongs to
  std::string system;  // what it plays on
  std::string year;
  std::string notes;
};

const SongCredits& songCredits();

// The credits in a GD3 tag's fields, and in a WAV file's INFO chunk.
Gd3Tag songGd3Tag();
WavInfo songWavInfo();

}  // namespace velkor
