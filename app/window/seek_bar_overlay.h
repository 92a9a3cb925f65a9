// The seek bar in the window's own pixels (app/front_end/seek_bar.h gives
// its look): painted on the processor into an image of its own
// (window_overlay), the width of the picture's place on screen and the bar's
// height, and laid over the bottom of that place.
#pragma once

#include "app/front_end/player.h"
#include "app/picture/picture_fit.h"
#include "app/window/window_overlay.h"

namespace velkor {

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
void paintSeekBar(const SeekBarContent& content, PictureRect place, WindowOverlay& overlay);

// The fraction of the timeline under column `x` of what the picture is
// drawn into, for a bar at `place`: 0 left of the track, 1 right of it.
double seekBarFraction(PictureRect place, int x);

}  // namespace velkor
