// How the command line checks the values of options, in the program's own
// words: a word among a few, with the nearest one suggested, and a decimal
// number in a range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace velkor {

// Its label lists the words as "{a,b}", which the bash completion reads
// and --help leaves out.
CLI::Validator oneOf(std::vector<std::string> words);

// Refuses what parseDecimal refuses, and hands CLI11 the number without
// leading zeros, which it would read as octal.
CLI::Validator decimalIn(std::uint64_t lowest, std::uint64_t highest);

}  // namespace velkor
