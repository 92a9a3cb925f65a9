// The file layer sees its own room, and not the command line above it.
#include "app/files/output_checks.h"
#include "app/cli/command_line.h"
