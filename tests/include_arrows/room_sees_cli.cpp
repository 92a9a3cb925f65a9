// A room with settings of its own sees the options it offers them through,
// and not the command line that reads them.
#include "app/options/option_list.h"
#include "app/cli/command_line.h"
