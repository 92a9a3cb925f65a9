// The picture scaled on the processor straight into the window's own image,
// where there is no GPU (no renderer, or OpenGL done in software): a
// fraction of the processor time that drawing through OpenGL would take.
// Into our X shared-memory images, put without waiting for the server, while
// it takes them; else into SDL's window surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "app/picture/changed_rows.h"
#include "app/picture/picture_scaler.h"
#include "app/window/window_image.h"
#include "app/window/window_overlay.h"
#include "app/window/window_presenter.h"

namespace velkor {

// Draws the picture into an image that holds the picture drawn last: whole
// where the picture moved or was lost, else only the rows of changed source
// rows, and the rows an image laid over the picture (the seek bar) covers or
// covered last, where the picture under it must be whole again before the
// image is laid over it or gone.
class ImagePainter {
 public:
  explicit ImagePainter(Scaling scaling) : scaler_(scaling) {}

  // Draws, lays `overlays` over it, and returns the parts of `target` drawn.
  std::vector<SDL_Rect> draw(const Frame& frame, PixelTarget target, PictureRect fit, Overlays overlays);
  // Draws all of `target`, which is not kept: the next picture is drawn whole too.
  void drawWhole(const Frame& frame, PixelTarget target, PictureRect fit);
  void repaintAll() { repaintAll_ = true; }

 private:
  // The output rows under the images over the picture now and when it was last drawn.
  RowSpan overlaidRows(Overlays overlays, PictureRect fit);

  PictureScaler scaler_;
  ChangedRows changedRows_;
  std::vector<std::uint8_t> redrawn_;  // the source rows to scale again
  RowSpan overlaidShown_;
  PictureRect shownFit_;
  PictureSize shownOutput_;
  bool repaintAll_ = true;
};

class ShmImagePresenter final : public WindowPresenter {
 public:
  // `image` must have its shared-memory images.
  ShmImagePresenter(WindowImage& image, Scaling scaling) : image_(image), painter_(scaling) {}

  PictureSize outputSize() override { return image_.size(); }
  // False once the server has refused the images, here or for the CRT look.
  bool show(const Frame& frame, PictureRect fit, Overlays overlays) override;
  void repaintAll() override { painter_.repaintAll(); }

 private:
  WindowImage& image_;
  ImagePainter painter_;
};

class SurfaceImagePresenter final : public WindowPresenter {
 public:
  SurfaceImagePresenter(SDL_Window* window, Scaling scaling) : window_(window), painter_(scaling) {}

  PictureSize outputSize() override;
  bool show(const Frame& frame, PictureRect fit, Overlays overlays) override;
  void repaintAll() override { painter_.repaintAll(); }

 private:
  // The surface is made anew whenever the window's size changes.
  SDL_Surface* surface() const;
  void showConverted(const Frame& frame, SDL_Surface* surface, PictureRect fit, Overlays overlays);

  SDL_Window* window_;
  ImagePainter painter_;
  std::vector<std::uint32_t> converted_;  // the picture before it is converted to the surface's layout
};

}  // namespace velkor
