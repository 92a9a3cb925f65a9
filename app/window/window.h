// Plays the show in a window with sound, in step with the wall clock.
#pragma once

#include <memory>

#include "app/front_end/front_end.h"
#include "app/picture/picture_look.h"
#include "app/window/window_settings.h"

namespace velkor {

// Opens the window and the host's sound device (the show goes on in silence
// without one). Throws ShowError when --screenshots cannot be written to or
// there is no display. With --stats the window says at the run's end how
// it kept pace.
std::unique_ptr<FrontEnd> openWindow(const WindowSettings& window, const PictureLook& look);

}  // namespace velkor
