// The CRT look in the window where OpenGL is done in software (Mesa's
// llvmpipe and kin, on hosts without a GPU): the processor's reference
// rendering (app/picture/crt_look) drawn straight into the window's own
// image, only the rows it made again sent to the display: through the
// window's X shared-memory presenter where it has one, else SDL's surface.
// The shaders cost several cores there; this costs a fraction of one.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/picture/crt_look.h"
#include "app/window/window_image.h"
#include "app/window/window_overlay.h"
#include "app/window/window_presenter.h"

namespace velkor {

class CrtSurface final : public WindowPresenter {
 public:
  explicit CrtSurface(WindowImage& image) : image_(image) {}

  PictureSize outputSize() override { return image_.size(); }
  // Where the server refuses the shared-memory images, the picture is drawn
  // whole through SDL's surface, and the images left for good.
  bool show(const Frame& frame, PictureRect fit, Overlays overlays) override;
  void repaintAll() override { repaintAll_ = true; }

 private:
  // Draws `frame` into `fit` of the window's image (`output` large), black
  // around it, `overlays` over it; with `whole` all of it, else only what
  // changed since the last call, the rows under an image over the picture
  // now or last time, and the images beside it. Through
  // `presenter` where given; returns false when it refused, the picture then
  // drawn whole through SDL's surface.
  bool draw(const Frame& frame, PictureSize output, PictureRect fit, bool whole, Overlays overlays,
            XShmPresenter* presenter);
  // Has the look draw `frame` straight into `canvas` at `fit`: all of it
  // with `whole`, else the rows it makes again and those `under` an image
  // laid over it.
  void drawOn(const Frame& frame, PixelTarget canvas, PictureRect fit, bool whole, std::optional<SDL_Rect> under);
  void drawOnSurface(std::span<const std::uint32_t> picture, PictureRect fit, bool whole, Overlays overlays);
  // The images beside the picture go to the display with it.
  void sendBeside(Overlays overlays, PictureRect fit);

  WindowImage& image_;
  std::unique_ptr<CrtLook> look_;
  std::vector<SDL_Rect> changed_;          // on SDL's surface: the bands of the look's rows made again
  std::vector<SDL_Rect> sent_;             // the window's rows sent to the display
  std::optional<SDL_Rect> overlaidShown_;  // the rows of the look under an image laid over it last
  PictureRect shownFit_;
  PictureSize shownOutput_;
  bool repaintAll_ = true;
};

}  // namespace velkor
