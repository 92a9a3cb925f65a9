// What the command-line parser finds wrong, said in the program's own
// words rather than the parser's: an option given twice or without its
// value, a word that is no option, two options that do not go together.
// A word that is nearly an option gets that option suggested.
#pragma once

#include <string>

#include "app/options/output_kind.h"

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace velkor {

// The message for `error`, met parsing `app`, without the program's name;
// `outputs` suggest the option for a file name given alone.
std::string parserMessage(const CLI::App& app, const CLI::Error& error, OutputKinds outputs);

}  // namespace velkor
