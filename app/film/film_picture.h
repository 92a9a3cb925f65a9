// The pictures of a film: each frame scaled (sharp or nearest, as the window
// scales, or in the CRT look) into the largest 4:3 picture that fits the film, letterboxed in
// black, whatever the adapter's mode (a 320 x 400 graphics frame and a 720 x
// 400 text frame both fill the 4:3 picture, as on a VGA monitor), and turned
// into 4:2:0 YCbCr with BT.709 studio-range colour, as H.264 encoders take it
// and players expect of a picture this size. A picture may be made into
// any of a few buffers in turn (those a film's frames are spliced from):
// each gets only the rows that changed since it last held one. The
// conversion runs on the calling thread: a film is made as cheaply as it
// can be, and waking other threads for each run of rows cost more
// processor time than they saved.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/front_end/inspection.h"
#include "app/picture/changed_rows.h"
#include "app/picture/crt_look.h"
#include "app/picture/picture_look.h"
#include "app/picture/picture_scaler.h"
#include "platform/vga/frame.h"

namespace velkor {

// How the frames fill the film: its size (both sides even, as 4:2:0 colour
// needs), the look of the picture in it, and whether every scan line is a
// whole number of rows (the 4:3 picture then as tall as that allows). With
// the inspector, the film is wider by the inspector's width for its height,
// which stands at its right beside the picture's place (as large as the film
// would be without it).
struct FilmShape {
  PictureSize size;
  PictureLook look;
  bool wholeRows = false;
};

// The film's size for a picture of `picture` in `look`.
PictureSize filmSize(PictureSize picture, const PictureLook& look);

// Y 16..235 and Cb, Cr 16..240 of one colour.
struct StudioColour {
  std::uint8_t luma;
  std::uint8_t blue;
  std::uint8_t red;
  friend bool operator==(const StudioColour&, const StudioColour&) = default;
};
StudioColour studioColour(std::uint32_t rgb);

class FilmPicture {
 public:
  explicit FilmPicture(FilmShape shape);

  // How a picture is laid out: the planes Y (width x height), Cb and Cr
  // (each width/2 x height/2) one after the other, or as RGB each pixel four
  // bytes, blue, green, red, 0.
  enum class Layout { Planes, Rgb };
  std::size_t bytes(Layout layout) const;

  // Makes `frame`'s picture in `into`, bytes(layout) long, which holds the
  // picture of an earlier call or has never held one, with the inspector of
  // `inspection` where the shape has one.
  void convertInto(const Frame& frame, const Inspection* inspection, std::span<std::uint8_t> into, Layout layout);
  // The same, in a buffer of the picture's own; valid until the next call.
  std::span<const std::uint8_t> convert(const Frame& frame, const Inspection* inspection = nullptr);
  std::span<const std::uint8_t> convertToRgb(const Frame& frame, const Inspection* inspection = nullptr);

 private:
  // Scales `frame` into the film's picture and paints the inspector beside
  // it; returns the film rows that changed.
  std::vector<RowSpan> scale(const Frame& frame, const Inspection* inspection);
  std::vector<RowSpan> scalePicture(const Frame& frame);
  // The same with the CRT look.
  std::vector<RowSpan> showCrt(const Frame& frame);
  // Rows [first, end) of luma and the chroma of the pairs of rows they
  // touch, into the planes at `planes`.
  void convertRows(int first, int end, std::uint8_t* planes);
  void convertLuma(int first, int end, std::uint8_t* planes) const;
  void convertChroma(int firstPair, int endPair, std::uint8_t* planes) const;
  // The picture a buffer at `into` last held in `layout`, 0 for none.
  std::uint64_t pictureIn(const std::uint8_t* into, Layout layout) const;

  // Where every film row shows one scan line whole (the film's height a
  // multiple of the frame's, with no look and no inspector), the planes are
  // made from the scan lines rather than from the film's picture: each scan
  // line's luma and each pair of rows' chroma is worked out once when it
  // changes, and the film's rows are copies of them. Whether `source` is so
  // drawn; sets up the rows' scan lines for it.
  bool drawsWholeRows(PictureSize source);
  // Scales `frame` and remakes the luma and chroma of what changed; returns
  // the film rows that changed.
  std::vector<RowSpan> makeRows(const Frame& frame);
  // Rows [first, end) of luma and the chroma of the pairs of rows they
  // touch, copied into the planes at `planes`.
  void copyRows(int first, int end, std::uint8_t* planes) const;

  FilmShape shape_;
  int inspectorWidth_ = 0;
  PictureRect fit_;
  std::vector<std::uint32_t> rgb_;  // the film's picture
  std::vector<std::uint8_t> own_;   // convert()'s and convertToRgb()'s buffer
  // Pictures are counted from 1: the last picture that changed each row,
  // and the one each buffer written holds.
  std::uint64_t pictures_ = 0;
  std::vector<std::uint64_t> rowChangedIn_;
  struct Held {
    const std::uint8_t* at;
    Layout layout;
    std::uint64_t picture;
  };
  std::vector<Held> held_;
  PictureScaler scaler_;
  ChangedRows changedRows_;
  std::unique_ptr<CrtLook> crt_;  // with the CRT look
  bool painted_ = false;          // the borders are black and every row has been drawn

  // Of drawing by whole rows: the frame size that is set up for and whether
  // it is so drawn, whether the last picture was.
  PictureSize rowsSource_;
  bool sourceInWholeRows_ = false;
  bool madeByRows_ = false;
  std::vector<int> rowLine_;                 // each film row's scan line; the frame's height for a black row
  bool columnsWhole_ = false;                // every film column shows one pixel unblended
  std::vector<int> columnPixel_;             // then which, for each column of the picture
  std::vector<std::uint32_t> lines_;         // each scan line scaled across the film, then a black one; or one line
  std::vector<std::uint8_t> lineWritten_;    // the scan lines that changed in this picture
  std::vector<std::uint8_t> likeLineAbove_;  // the scan lines the same as the one above them
  std::vector<int> lineClass_;               // the first scan line of the run of alike ones each is in
  std::vector<std::uint8_t> lineLuma_;       // the luma of the first scan line of each run
  std::vector<std::uint32_t> lineSums_;      // and its colours two by two, as the chroma takes them
  std::vector<std::uint8_t> pairChroma_;     // each pair of film rows' blue, then red
};

}  // namespace velkor
