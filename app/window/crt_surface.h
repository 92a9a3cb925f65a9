// The CRT look in the window where OpenGL is done in software (Mesa's
// llvmpipe and kin, on hosts without a GPU): the processor's reference
// rendering (app/front_end/crt_look) drawn straight into the window's own
// image, only the rows it made again sent to the display. The shaders cost
// several cores there; this costs a fraction of one.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "app/front_end/crt_look.h"
#include "app/front_end/picture_fit.h"
#include "platform/vga/frame.h"

namespace velkor {

class CrtSurface {
 public:
  explicit CrtSurface(SDL_Window* window) : window_(window) {}

  // Draws `frame` into `fit` of the window's image, black around it; with
  // `whole` all of it, else only what changed since the last call.
  // Throws std::runtime_error with SDL's reason.
  void show(const Frame& frame, PictureRect fit, bool whole);

 private:
  SDL_Window* window_;
  std::unique_ptr<CrtLook> look_;
  std::vector<SDL_Rect> changed_;  // the bands of rows sent to the display
};

}  // namespace velkor
