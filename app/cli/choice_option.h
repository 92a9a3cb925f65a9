// The check of an option that takes one of a few words: a value outside
// them is refused in the program's words, with the nearest one suggested.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace velkor {

// Its label lists the words as "{a,b}", which the bash completion reads
// and --help leaves out.
CLI::Validator oneOf(std::vector<std::string> words);

}  // namespace velkor
