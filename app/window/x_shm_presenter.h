// Puts the picture the window draws on the processor to its X display
// through two shared-memory images (MIT-SHM) used in turns: the next picture
// is drawn into one while the server may still be reading the other, and a
// put only asks the server to say when it has read its image, so that the
// frame loop never waits on a round trip to the server (SDL's own window
// image waits for one after every picture). Only the bands of rows asked for
// are put; an image taken up again first gets the rows put from the other
// meanwhile. It speaks to the display through a connection of its own, so
// that the server's word comes to it and not to SDL's event queue.
// It is had only on a local display that offers MIT-SHM, for a window whose
// pixels are 32-bit 0x00RRGGBB words (depth 24, true or direct colour, the
// host's byte order); elsewhere, and from the first error the server sends
// it on (such as BadAccess where the server may not attach our memory), the
// window draws through SDL's surface instead. It waits for no vertical
// blank, and puts nothing it is not asked to.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <span>

#include "app/picture/picture_fit.h"
#include "app/picture/picture_scaler.h"

namespace velkor {

class XShmPresenter {
 public:
  // Null where `window` cannot be presented this way.
  static std::unique_ptr<XShmPresenter> open(SDL_Window* window);
  ~XShmPresenter();
  XShmPresenter(const XShmPresenter&) = delete;
  XShmPresenter& operator=(const XShmPresenter&) = delete;

  // The image to draw the next picture into, of the window's `size`: it holds
  // the picture presented last, or black where it has just been made (at
  // another size). Waits only while the server has read neither image yet.
  // Empty once the server has refused anything: the presenter is then done
  // with, and the caller draws in another way.
  std::optional<PixelTarget> canvas(PictureSize size);
  // Sends `rects` of the canvas (every part drawn since canvas()) to the
  // same place in the window.
  void present(std::span<const SDL_Rect> rects);

 private:
  struct State;
  explicit XShmPresenter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace velkor
