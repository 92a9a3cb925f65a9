/*
 * Parses song text, then builds the module from the parsed parts.
 */
#include "tools/song_assembler.h"

#include "tools/module_builder.h"
#include "tools/song_parser.h"

namespace velkor {

AssembledSong assembleSong(std::string_view text) { return song::buildModule(song::parseSongText(text)); }

}  // namespace velkor
