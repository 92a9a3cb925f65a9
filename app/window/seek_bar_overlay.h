// The seek bar in the window's own pixels (app/front_end/seek_bar.h gives
// its look): painted on the processor into an image of its own, the width
// of the picture's place on screen and the bar's height, and laid over the
// bottom of that place by the way of drawing that shows the window, as the
// last step before the window goes on screen (window_presenter). The frame
// itself never holds the bar, so neither do F12's pictures.
//
// Why an image laid over, and not the bar drawn once into the window: the
// ways of drawing share no one surface. SDL's renderer and the CRT look's
// OpenGL swap whole buffers, so anything drawn into the window beside them
// is gone with the next picture, and the bar's ground lets the picture show
// through, which needs the picture's pixels under it. The image is painted
// the one way for all of them; each lays it over as it draws: a texture
// through SDL's renderer, a quad by OpenGL, a blend on the processor.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "app/front_end/player.h"
#include "app/picture/picture_fit.h"
#include "app/picture/picture_scaler.h"

namespace velkor {

struct SeekBarOverlay {
  PictureRect place;                  // in what the picture is drawn into
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, place.width to a row
};

// Where the bar lies over a picture at `fit`: across its bottom, as high as
// its share of the picture's height, at least the least height (and never
// higher than the picture).
PictureRect seekBarPlace(PictureRect fit);

// What the bar shows: the timeline with the frame on screen, and whether
// the run takes seeks (where it does not, the label says so).
struct SeekBarContent {
  const TimelineView& timeline;
  bool canSeek = true;
};

// Paints `content` into `overlay` at `place`.
void paintSeekBar(const SeekBarContent& content, PictureRect place, SeekBarOverlay& overlay);

// The fraction of the timeline under column `x` of what the picture is
// drawn into, for a bar at `place`: 0 left of the track, 1 right of it.
double seekBarFraction(PictureRect place, int x);

// Lays `overlay` over `target`, which holds 0x00RRGGBB words, or over a
// surface of any layout.
void blendSeekBar(const SeekBarOverlay& overlay, PixelTarget target);
void blendSeekBar(const SeekBarOverlay& overlay, SDL_Surface* surface);

}  // namespace velkor
