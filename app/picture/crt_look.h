// What a 31 kHz VGA monitor of the time showed of a frame, at any size: the
// reference rendering of the CRT look, made on the processor. Films use it
// as it is; the window's and the page's shaders do the same arithmetic on the
// GPU with the tables and constants below, and are tested against it.
//
// Modelled: the 400 scan lines (mode 13h's 200 rows double-scanned, or text
// mode's 400) each drawn by a beam whose spot is a little wider where the
// line is bright, so that a faint structure shows between the lines; the
// video amplifier's limited bandwidth, which softens each line along its
// length, and a faint glow around bright pixels; an aperture grille of red,
// green and blue phosphor stripes; the monitor's gamma of 2.5 against the
// 2.2 that today's displays assume. Light adds up linearly: the frame's
// colours are turned into the light the tube gave off, blurred and masked,
// and encoded again for the display.
// Not modelled: the tube's curvature, overscan, convergence errors, the
// phosphors' persistence from one frame to the next, interlace (VGA modes
// have none).
//
// How a picture is made, in two passes that the shaders have too:
//  1. along each scan line: every output column is a weighted sum of the
//     line's source pixels in light (the column taps: softness and glow,
//     averaged over the column's width);
//  2. down each output column: every output row is a sum over nearby scan
//     lines of the line's light h weighted by the beam's profile averaged
//     over the row's height, blended from a narrow beam (dark) to a wide one
//     (bright) by h itself: h (narrow + (wide - narrow) h); then the grille's
//     stripe of the column and the display's encoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/picture/changed_rows.h"
#include "app/picture/crt_passes.h"
#include "app/picture/picture_scaler.h"
#include "app/picture/row_workers.h"
#include "platform/vga/frame.h"

namespace velkor {

// The monitor's gamma, and that of the display the picture goes to.
inline constexpr float kCrtMonitorGamma = 2.5f;
inline constexpr float kCrtDisplayGamma = 2.2f;
// What the grille lets through of the light meant for the other two stripes.
inline constexpr float kCrtMaskDim = 0.7f;
// The grille's stripes stay at least one output pixel wide, and get wider
// once the picture is wide enough to show this many triads and more.
inline constexpr int kCrtTriadsAcross = 640;

// The taps of one pass: output cell i takes the weights
// weights[i * taps ...] for the source cells first[i], first[i] + 1, ...;
// every cell has `taps` weights (zero where it needs fewer), and every
// source cell named lies inside the source.
struct CrtTaps {
  int taps = 0;
  std::vector<int> first;
  std::vector<float> weights;
};

// Pass 1: the weights of a line's source pixels (of `sourceWidth` across
// the screen) for each of `outputWidth` columns.
CrtTaps crtColumnTaps(int outputWidth, int sourceWidth);

// Pass 2: the weights of the scan lines (of `sourceLines`) for each of
// `outputHeight` rows, for the narrow beam and for the wide one; both share
// `first` and `taps`.
struct CrtLineTaps {
  CrtTaps narrow;
  std::vector<float> wide;
};
CrtLineTaps crtLineTaps(int outputHeight, int sourceLines);

// The taps as the shaders read them, in a texture of one float channel: a
// row per output cell, its first source cell, then its weights (for lines
// the narrow beam's, then the wide beam's).
struct CrtShaderTable {
  int width = 0;
  int height = 0;
  std::vector<float> values;  // row-major
};
CrtShaderTable crtColumnTable(int outputWidth, int sourceWidth);
CrtShaderTable crtLineTable(int outputHeight, int sourceLines);

// How many output columns each of the grille's stripes covers.
int crtStripeWidth(int outputWidth);
// The stripe of output column `x` (0 red, 1 green, 2 blue) in a picture
// `outputWidth` wide, and what the grille lets through of each channel
// there (the light lost to the grille made up again on average).
int crtStripeAt(int x, int outputWidth);
std::array<float, 3> crtMaskAt(int x, int outputWidth);
// The factor that keeps a flat field as bright behind the grille as without it.
float crtMaskGain();

// The light of a channel's 8-bit value, 0..1.
float crtLight(std::uint8_t value);
// The 8-bit value for the display of light 0..1 (clamped).
std::uint8_t crtEncode(float light);

// Renders frames at one output size. Keeps what it made of the last frame,
// so that only the output rows near scan lines that changed are made again.
class CrtLook {
 public:
  // On `threads` threads in all (see RowWorkers): a film wants its
  // pictures fast, a window wants them cheap, on one. The passes are the
  // best the processor has unless others are given.
  CrtLook(int width, int height, unsigned threads = 1, const crt::Passes& passes = crt::bestPasses());

  int width() const { return width_; }
  int height() const { return height_; }

  // The picture of `frame`, width x height 0x00RRGGBB pixels, row-major;
  // valid until the next call.
  std::span<const std::uint32_t> render(const Frame& frame);
  // The same drawn into `target` (width x height), which holds the picture
  // of the last render: only the rows made again are written, and the rows
  // of `alsoRows` (in order) are made again as well.
  void render(const Frame& frame, PixelTarget target, std::span<const RowSpan> alsoRows);
  // The next render makes every row again: for a picture drawn elsewhere since.
  void remakeAll() { changedLines_.forget(); }
  // The rows [first, end) that hold all those the last render made again;
  // the others are as they were.
  int firstRowMade() const { return firstRowMade_; }
  int endRowMade() const { return endRowMade_; }
  // The rows the last render made again, in order.
  std::span<const int> rowsMade() const { return todo_; }

 private:
  // Pass 1 taken the other way round: what each source pixel adds to the
  // output columns its light reaches, so that black pixels are passed over
  // and the sums run along contiguous columns. Every column still adds its
  // source pixels' light in their order, so the sums are those of the taps.
  struct PixelReach {
    int firstColumn = 0;
    int columns = 0;
    std::size_t weights = 0;  // where its weights start in reachWeights_
  };

  void setSource(std::uint32_t sourceWidth, std::uint32_t sourceHeight);
  // Pass 1 of one source line, into one plane if it is `grey` (every pixel's
  // channels alike), else three; false if the line is black throughout
  // (and `out` left as it was).
  bool alongLine(const std::uint32_t* line, bool grey, float* out) const;
  // What each block of columns of a line's pass 1 (of `planes` planes) is
  // (crt::kBlockRepeats, crt::kBlockDark).
  void noteBlocks(const float* light, std::size_t planes, std::uint8_t* blocks) const;
  // Pass 2 of one output row, with room for its lines in `lit` and `scratch`.
  void downColumns(int row, std::vector<crt::LitLine>& lit, std::vector<const crt::LitLine*>& scratch,
                   std::uint32_t* out) const;
  void renderInto(const Frame& frame, PixelTarget target, std::span<const RowSpan> alsoRows);

  int width_;
  int height_;
  std::size_t stride_;  // of a channel's plane of pass 1 and of the grille: width_ and room for a whole block
  crt::Passes passes_;
  // Columns over which the taps and the grille both repeat, where that is
  // short enough to be worth it; else 0.
  std::size_t period_ = 0;
  std::uint32_t sourceWidth_ = 0;
  std::uint32_t sourceHeight_ = 0;
  std::vector<PixelReach> reach_;  // per source pixel of a line
  std::vector<float> reachWeights_;
  CrtLineTaps lines_;
  std::array<std::vector<float>, 3> mask_;  // per channel, per output column
  std::vector<std::uint32_t> stripePlace_;  // per output column: its stripe's channel's place in a pixel
  ChangedRows changedLines_;
  std::vector<float> along_;          // pass 1: per scan line the three channels' planes, each stride_ apart
  std::vector<std::uint8_t> dark_;    // per scan line: all black, its pass 1 not made
  std::vector<std::uint8_t> grey_;    // per scan line: its channels alike, only the first plane made
  std::vector<std::uint8_t> blocks_;  // per scan line, per block of columns: what its light is there
  // Per scan line, the line whose along_ and blocks_ hold its pass 1: itself,
  // or the line it repeats (or that one's), which holds its own.
  std::vector<int> heldBy_;
  std::vector<int> todo_;     // the lines, then the rows, to make again
  std::vector<int> repeats_;  // changed lines that repeat the line above, as double scanning does
  std::vector<std::uint32_t> picture_;
  int firstRowMade_ = 0;
  int endRowMade_ = 0;
  RowWorkers workers_;
};

}  // namespace velkor
