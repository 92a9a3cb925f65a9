// What the fuzz targets do with one input, shared with the normal test
// suite, which feeds the inputs kept under tests/fuzz/regressions/ through
// the same checks. A parser may reject an input only with the error it
// documents; anything else escaping, a sanitizer report or a broken
// promise about what it returns is a fault.
#pragma once

#include <string_view>

namespace velkor::fuzz {

// The command line's own parsers: --keys (parseKeyScript) and --png-frames
// (FrameRanges::parse). Throws std::logic_error if a result breaks its promises.
void checkCommandLineInput(std::string_view text);

// The song compiler: song text to D00 module. Throws std::logic_error if
// an accepted song is not a module the player can load.
void checkSongTextInput(std::string_view text);

}  // namespace velkor::fuzz
