// The inspector: a view beside the picture of what the model did in the
// frame on screen (app/front_end/inspection.h), painted on the processor
// into an image of its own, the one drawing the window, the page, films and
// PNG frames all show. It is as high as the picture beside it, and its 400
// scan lines lie level with the picture's.
//
// On the left, every scan line as the beam crosses it: 800 dots, the 640 of
// the picture and the 160 of the horizontal blank, and on it a swatch of the
// colour of each palette write at the dot it landed on. The raster bar's
// writes stand in the blank, one line after another; a line with a write in
// its picture part is marked, since that write splits the line on screen.
// On the right: the frame, its time and phase, the polls of the status
// register and the mode; the 256 palette entries as the picture ended, those
// written in the frame framed; the song's place and the chip's nine channels
// with their notes, keys and levels; and the scan line the pointer is on,
// named with its writes and the part of the show it belongs to.
//
// It is laid out at whole multiples of its least size, 440 x 400, in the
// adapter's 8 x 8 glyphs: the multiple is the picture's height over 400,
// rounded down (at least 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/front_end/inspection.h"
#include "app/picture/picture_fit.h"
#include "app/picture/picture_scaler.h"

namespace velkor {

// The inspector's width beside a picture `height` rows high.
int inspectorWidth(int height);

// The picture's place in `output` (in the shape of `unit`, as fitPicture
// fits it) and the inspector's at its right, as high as the picture; the
// two together are centred.
struct InspectorSplit {
  PictureRect picture;
  PictureRect inspector;
};
InspectorSplit splitForInspector(PictureSize output, PictureSize unit, bool integerScale);

// The scan line under row `y` of a picture or inspector `height` rows high;
// none outside it.
std::optional<unsigned> scanLineAt(int height, int y);

// The writes that landed while the beam crossed `line`, in order.
std::vector<DacWrite> writesOnLine(const Inspection& inspection, unsigned line);
// What made `line` look as it does: "raster bar, in front, over the logo",
// "scroller", "background".
std::string lineEffect(const Inspection& inspection, unsigned line);
// `line` named in at most `mostLines` lines of text, each at most `columns`
// characters long where given (words wrapped): its number and effect, then
// each write's entry, colour (red, green, blue, 00..3F) and dot, the last
// line summing up the writes that do not fit.
std::vector<std::string> describeScanLine(const Inspection& inspection, unsigned line, std::size_t mostLines,
                                          std::size_t columns = 0);

// Paints the inspector of `inspection` over the whole of `target`, with the
// scan line `hovered` named and marked where given. Pixels are written as
// 0xFFRRGGBB: opaque, as an image laid over the window takes them, and as
// a picture's 0x00RRGGBB to everything that reads only the colour.
void paintInspector(const Inspection& inspection, PixelTarget target, std::optional<unsigned> hovered = std::nullopt);

}  // namespace velkor
