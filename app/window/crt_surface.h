// The CRT look in the window where OpenGL is done in software (Mesa's
// llvmpipe and kin, on hosts without a GPU): the processor's reference
// rendering (app/picture/crt_look) drawn straight into the window's own
// image, only the rows it made again sent to the display: through the
// window's X shared-memory presenter where it has one, else SDL's surface.
// The shaders cost several cores there; this costs a fraction of one.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>
#include <vector>

#include "app/picture/crt_look.h"
#include "app/picture/picture_fit.h"
#include "app/window/x_shm_presenter.h"
#include "platform/vga/frame.h"

namespace velkor {

class CrtSurface {
 public:
  explicit CrtSurface(SDL_Window* window) : window_(window) {}

  // Draws `frame` into `fit` of the window's image (`output` large), black
  // around it; with `whole` all of it, else only what changed since the last
  // call. Through `presenter` where given; returns false when it refused,
  // the picture then drawn whole through SDL's surface.
  // Throws std::runtime_error with SDL's reason.
  bool show(const Frame& frame, PictureSize output, PictureRect fit, bool whole, XShmPresenter* presenter);

 private:
  void drawOn(PixelTarget canvas, std::span<const std::uint32_t> picture, PictureRect fit, bool whole);
  void drawOnSurface(std::span<const std::uint32_t> picture, PictureRect fit, bool whole);

  SDL_Window* window_;
  std::unique_ptr<CrtLook> look_;
  std::vector<SDL_Rect> changed_;  // the bands of the look's rows made again
  std::vector<SDL_Rect> sent_;     // the window's rows sent to the display
};

}  // namespace velkor
