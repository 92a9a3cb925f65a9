#include "app/window/seek_bar_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "adapter_fonts.h"
#include "app/front_end/seek_bar.h"
#include "app/quoting/utf8.h"
#include "app/window/window_presenter.h"

namespace velkor {

namespace {

// What the label adds where the run takes no seeks.
constexpr std::string_view kNoSeeking = " \u00b7 no seeking while recording";

// The adapter's glyphs, by the code page its fonts are laid out in.
constexpr int kGlyphWidth = 8;
constexpr int kTallGlyph = 16;
constexpr int kShortGlyph = 8;
constexpr unsigned char kMiddleDot = 0xFA;  // U+00B7 in code page 437
constexpr unsigned char kUnknownGlyph = '?';

// The bar's parts as shares of its height: the margin all round, the track
// along its bottom and the marker's width; the label takes the rows above
// the track, in the adapter's tall glyphs (at whole multiples) where they
// fit, else its short ones.
constexpr int kMarginDivisor = 8;
constexpr double kTrackShare = 0.2;
constexpr int kLeastTrack = 3;
constexpr int kMarkerDivisor = 14;
constexpr int kLeastMarker = 2;

struct BarLayout {
  int margin = 0;
  int trackX = 0;  // within the bar
  int trackY = 0;
  int trackWidth = 0;
  int trackHeight = 0;
  int markerWidth = 0;
  int labelY = 0;
  int glyphHeight = 0;  // 0: no room for a label
  int glyphScale = 1;
};

BarLayout layoutOf(PictureRect place) {
  BarLayout layout;
  layout.margin = std::max(1, place.height / kMarginDivisor);
  layout.trackX = layout.margin;
  layout.trackWidth = std::max(1, place.width - 2 * layout.margin);
  layout.trackHeight = std::max(kLeastTrack, static_cast<int>(std::lround(place.height * kTrackShare)));
  layout.trackY = place.height - layout.margin - layout.trackHeight;
  layout.markerWidth = std::max(kLeastMarker, place.height / kMarkerDivisor);
  // The label's rows, a margin clear of the track.
  const int room = layout.trackY - 2 * layout.margin;
  if (room >= kTallGlyph) {
    layout.glyphHeight = kTallGlyph;
    layout.glyphScale = room / kTallGlyph;
  } else if (room >= kShortGlyph) {
    layout.glyphHeight = kShortGlyph;
  }
  layout.labelY = layout.margin + (room - layout.glyphHeight * layout.glyphScale) / 2;
  return layout;
}

std::uint32_t opaque(BarColour colour) {
  return 0xFF000000u | std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

std::uint32_t ground() {
  const auto alpha = static_cast<std::uint32_t>(std::lround(kSeekBarGroundOpacity * 255));
  return alpha << 24 | (opaque(kSeekBarGround) & 0xFFFFFFu);
}

// The label in the glyphs' code page: ASCII as it is, the middle dot as its
// own glyph, anything else a question mark.
std::string inCodePage(std::string_view text) {
  std::string glyphs;
  while (!text.empty()) {
    const std::optional<Utf8Character> character = decodeUtf8(text);
    const std::size_t length = character ? character->length : 1;
    if (character && character->value < 0x80) {
      glyphs += static_cast<char>(character->value);
    } else {
      glyphs += static_cast<char>(character && character->value == U'\u00b7' ? kMiddleDot : kUnknownGlyph);
    }
    text.remove_prefix(length);
  }
  return glyphs;
}

class BarCanvas {
 public:
  explicit BarCanvas(SeekBarOverlay& overlay) : overlay_(overlay) {}

  void fill(int x, int y, int width, int height, std::uint32_t colour) {
    const int right = std::min(x + width, overlay_.place.width);
    const int bottom = std::min(y + height, overlay_.place.height);
    for (int row = std::max(y, 0); row < bottom; ++row) {
      for (int column = std::max(x, 0); column < right; ++column) at(column, row) = colour;
    }
  }

  // Writes `text` from (x, y) in glyphs `height` rows high, each dot a
  // square of `scale`; what passes the bar's right edge is cut off.
  void write(std::string_view text, int x, int y, int height, int scale, std::uint32_t colour) {
    const std::uint8_t* font = height == kTallGlyph ? AdapterFont8x16.data() : AdapterFont8x8.data();
    for (const char glyph : text) {
      if (x >= overlay_.place.width) return;
      const unsigned char code = static_cast<unsigned char>(glyph);
      for (int line = 0; line < height; ++line) {
        const unsigned bits = font[code * static_cast<unsigned>(height) + static_cast<unsigned>(line)];
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
          if ((bits & (0x80u >> dot)) != 0) fill(x + dot * scale, y + line * scale, scale, scale, colour);
        }
      }
      x += kGlyphWidth * scale;
    }
  }

 private:
  std::uint32_t& at(int x, int y) {
    return overlay_.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(overlay_.place.width) +
                           static_cast<std::size_t>(x)];
  }
  SeekBarOverlay& overlay_;
};

// `over` (0xAARRGGBB) over `under` (0x00RRGGBB), each channel rounded:
// red and blue side by side in 16-bit lanes, then green, each lane divided
// by 255 as (v + 128 + ((v + 128) >> 8)) >> 8, which is exact there (so
// an opaque pixel is itself). No branches: the loop over a row vectorises.
std::uint32_t blendOver(std::uint32_t over, std::uint32_t under) {
  const std::uint32_t alpha = over >> 24;
  const std::uint32_t rest = 0xFF - alpha;
  const auto divided = [](std::uint32_t lanes) {
    lanes += 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  const std::uint32_t redBlue = divided((over & 0x00FF00FFu) * alpha + (under & 0x00FF00FFu) * rest);
  const std::uint32_t green = divided(((over >> 8) & 0xFFu) * alpha + ((under >> 8) & 0xFFu) * rest);
  return redBlue | green << 8;
}

}  // namespace

PictureRect seekBarPlace(PictureRect fit) {
  const int share = static_cast<int>(std::lround(fit.height * kSeekBarHeightShare));
  const int height = std::min(fit.height, std::max(share, kSeekBarMinimumHeight));
  return {fit.x, fit.y + fit.height - height, fit.width, height};
}

void paintSeekBar(const SeekBarContent& content, PictureRect place, SeekBarOverlay& overlay) {
  overlay.place = place;
  overlay.pixels.assign(
      static_cast<std::size_t>(std::max(place.width, 0)) * static_cast<std::size_t>(std::max(place.height, 0)),
      ground());
  if (place.width <= 0 || place.height <= 0) return;
  const BarLayout layout = layoutOf(place);
  BarCanvas canvas(overlay);
  const TimelineView& timeline = content.timeline;
  // Column c of the track stands for c / (width - 1) of the timeline.
  const double last = std::max(1, layout.trackWidth - 1);
  const int marker = static_cast<int>(std::lround(barPosition(timeline) * last));
  for (const BarSegment& segment : barSegments(timeline)) {
    const int from = static_cast<int>(std::lround(segment.from * last));
    const int to = segment.to >= 1 ? layout.trackWidth : static_cast<int>(std::lround(segment.to * last));
    const int played = std::clamp(marker + 1, from, to);
    canvas.fill(layout.trackX + from, layout.trackY, played - from, layout.trackHeight,
                opaque(playedColour(segment.phase)));
    canvas.fill(layout.trackX + played, layout.trackY, to - played, layout.trackHeight,
                opaque(phaseColour(segment.phase)));
  }
  const int reach = layout.margin / 2;
  canvas.fill(layout.trackX + marker - layout.markerWidth / 2, layout.trackY - reach, layout.markerWidth,
              layout.trackHeight + 2 * reach, opaque(kSeekBarMarker));
  if (layout.glyphHeight == 0) return;
  std::string label = barLabel(timeline);
  if (!content.canSeek) label += kNoSeeking;
  canvas.write(inCodePage(label), layout.trackX, layout.labelY, layout.glyphHeight, layout.glyphScale,
               opaque(kSeekBarText));
}

double seekBarFraction(PictureRect place, int x) {
  const BarLayout layout = layoutOf(place);
  if (layout.trackWidth <= 1) return 0;
  const double column = x - place.x - layout.trackX;
  return std::clamp(column / (layout.trackWidth - 1), 0.0, 1.0);
}

void blendSeekBar(const SeekBarOverlay& overlay, PixelTarget target) {
  const PictureRect& place = overlay.place;
  const int left = std::max(place.x, 0);
  const int right = std::min(place.x + place.width, target.size.width);
  const int top = std::max(place.y, 0);
  const int bottom = std::min(place.y + place.height, target.size.height);
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* over =
        overlay.pixels.data() + static_cast<std::ptrdiff_t>(y - place.y) * place.width - place.x;
    std::uint32_t* under = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    for (int x = left; x < right; ++x) under[x] = blendOver(over[x], under[x]);
  }
}

void blendSeekBar(const SeekBarOverlay& overlay, SDL_Surface* surface) {
  const PictureRect& place = overlay.place;
  if (place.width <= 0 || place.height <= 0) return;
  // SDL's blit blends, and converts to the surface's layout on the way.
  SDL_Surface* bar = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(overlay.pixels.data()), place.width, place.height, 32,
      place.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (bar == nullptr) failWithSdlError("cannot draw the seek bar");
  SDL_SetSurfaceBlendMode(bar, SDL_BLENDMODE_BLEND);
  SDL_Rect to{place.x, place.y, place.width, place.height};
  const int blitted = SDL_BlitSurface(bar, nullptr, surface, &to);
  SDL_FreeSurface(bar);
  if (blitted != 0) failWithSdlError("cannot draw the seek bar");
}

}  // namespace velkor
