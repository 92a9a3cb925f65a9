// The window sees the front end's room and the process's end below it, and
// not the run that drives it.
#include "app/front_end/front_end.h"
#include "app/process_end/process_end.h"
#include "app/run/interrupt_signals.h"
