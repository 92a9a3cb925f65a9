// Song text to its parts: header lines, instruments, patterns bar by bar and
// the channels' order lists, each line checked as it is read.
#pragma once

#include <string_view>

#include "tools/song_text.h"

namespace velkor::song {

// Throws SongTextError naming the line of the first fault.
SongText parseSongText(std::string_view text);

}  // namespace velkor::song
