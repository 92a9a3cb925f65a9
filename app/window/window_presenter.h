// One way of putting the picture in the window: through SDL's renderer, by
// OpenGL with the CRT look, or drawn on the processor into the window's own
// image (scaled, or with the CRT look). SdlScreen chooses one for the
// picture as it is and one for the CRT look, asks the one shown how large
// its output is, and hands it the picture's place there, and the images to
// lay over it (window_overlay): the seek bar while it shows, the inspector
// beside the picture while it is on.
#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "app/picture/picture_fit.h"
#include "app/window/window_overlay.h"
#include "platform/vga/frame.h"

namespace velkor {

// A 32-bit 0x00RRGGBB word, as frames and the CRT look hold their pixels.
inline constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_RGB888;

[[noreturn]] inline void failWithSdlError(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

[[noreturn]] inline void failToDraw() { failWithSdlError("cannot draw in the window"); }

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;

  // The size in pixels of what the picture is drawn into.
  virtual PictureSize outputSize() = 0;
  // Draws `frame` into `fit` of the output, black around it, lays
  // `overlays` over it in order, and puts it on screen. Returns
  // false, with nothing drawn, where this way can no longer be had: the X
  // server has refused our shared-memory images.
  // Throws std::runtime_error with SDL's reason.
  [[nodiscard]] virtual bool show(const Frame& frame, PictureRect fit, Overlays overlays) = 0;
  // What the window showed was lost or is another way's: the next frame is drawn whole.
  virtual void repaintAll() {}
  // Presents in step with the display's refresh, or at once.
  virtual void setVsync(bool) {}
};

}  // namespace velkor
