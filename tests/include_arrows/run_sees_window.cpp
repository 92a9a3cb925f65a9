// The run sees the command line below it, and not the window above it.
#include "app/cli/options.h"
#include "app/run/show_run.h"
#include "app/window/window.h"
