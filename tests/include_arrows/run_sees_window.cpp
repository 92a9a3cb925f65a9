// The run sees the options and the sound below it, and not the window above it.
#include "app/options/option_list.h"
#include "app/run/show_run.h"
#include "app/sound/sound_settings.h"
#include "app/window/window.h"
