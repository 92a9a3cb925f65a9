// An image laid over what the window shows, in the window's own pixels: the
// seek bar over the bottom of the picture (seek_bar_overlay), the inspector
// beside it (app/picture/inspector_view). Each is painted on the processor
// into an image of its own and laid over by the way of drawing that shows
// the window, as the last step before the window goes on screen
// (window_presenter): a texture through SDL's renderer, a quad by OpenGL, a
// blend on the processor. The frame itself never holds one, so neither do
// F12's pictures.
//
// Why images laid over, and not drawn once into the window: the ways of
// drawing share no one surface. SDL's renderer and the CRT look's OpenGL
// swap whole buffers, so anything drawn into the window beside them is gone
// with the next picture, and the bar's ground lets the picture show
// through, which needs the picture's pixels under it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "app/picture/picture_fit.h"
#include "app/picture/picture_scaler.h"

namespace velkor {

struct WindowOverlay {
  PictureRect place;                  // in what the picture is drawn into
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, place.width to a row
  bool opaque = false;                // every pixel's alpha is FFh: laid over, it is copied
};

// The overlays of one picture, laid over in order.
using Overlays = std::span<const WindowOverlay* const>;

// Lays `overlay` over `target`, which holds 0x00RRGGBB words, or over a
// surface of any layout.
void blendOverlay(const WindowOverlay& overlay, PixelTarget target);
void blendOverlay(const WindowOverlay& overlay, SDL_Surface* surface);

// Whether `overlay` covers any of `fit`, the picture's place: then the
// picture under it is drawn again before it is laid over.
bool overlaysPicture(const WindowOverlay& overlay, PictureRect fit);

}  // namespace velkor
