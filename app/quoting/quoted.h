// Text the user typed (file names, --keys and --png-frames items) and text
// other programs said, made safe to put into a message on a terminal. A
// control character could clear or retitle the terminal, and a newline
// could forge a second "velkor: ..." line, so none goes out raw. Names are
// quoted as coreutils quotes them (ls --quoting-style=shell-escape): left
// as they are when nothing in them needs it, and otherwise one word that a
// shell pasting it reads back as the same bytes, with control characters,
// bytes that are not UTF-8 and invisible or reordering characters written
// as $'\n' and $'\302\233'.
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// A name or item as one word: "a.wav", "'a b.wav'", "'a'$'\n''b.wav'", "''".
std::string shellQuoted(std::string_view text);

// A line of prose said by someone else (ffmpeg, a library): as it is when
// it holds only printable text, and quoted otherwise.
std::string printable(std::string_view text);

}  // namespace velkor
