// Standard output as coreutils treats it: what it does not take (a full
// disk, a closed stream, a pipe nobody reads) fails the program, saying
// "velkor: write error: REASON" on stderr.
#pragma once

#include <string_view>

namespace velkor {

// Writes `text` on standard output at once; false, having said why, when it
// is not all taken.
bool writeStandardOutput(std::string_view text);

// At the program's end: `status`, or kExitFailure, having said so, when
// standard output lost something of a program that would exit 0. (A run's
// transcript, lost, has failed the run already, in words of its own.)
int withStandardOutputWritten(int status);

}  // namespace velkor
