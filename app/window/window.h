// Plays the show in a window with sound, in step with the wall clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/front_end/front_end.h"
#include "app/picture/picture_look.h"
#include "app/window/window_settings.h"

namespace velkor {

// The frames the window starts at (--from: it seeks there at once) and
// pauses at (--to).
struct WindowMoments {
  std::optional<std::uint64_t> from;
  std::optional<std::uint64_t> to;
};

// Opens the window and the host's sound device (the show goes on in silence
// without one). Throws ShowError when --screenshots cannot be written to or
// there is no display. With --stats the window says at the run's end how
// it kept pace.
std::unique_ptr<FrontEnd> openWindow(const WindowSettings& window, const PictureLook& look, WindowMoments moments = {});

}  // namespace velkor
