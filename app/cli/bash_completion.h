// The bash completion of velkor, made from the options the command line
// describes, so that it knows every option, output and front end there
// is: the option names, the choices of options with a fixed set of values,
// and file or folder names, completed as bash completes them, for the
// options that take one.
#pragma once

#include <string>

#include "app/cli/command_line.h"

namespace velkor {

// The completion script, to be sourced by bash.
std::string bashCompletion(const CommandLineTables& tables);

}  // namespace velkor
