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
  explicit BarCanvas(WindowOverlay& overlay) : overlay_(overlay) {}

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
  WindowOverlay& overlay_;
};

}  // namespace

PictureRect seekBarPlace(PictureRect fit) {
  const int share = static_cast<int>(std::lround(fit.height * kSeekBarHeightShare));
  const int height = std::min(fit.height, std::max(share, kSeekBarMinimumHeight));
  return {fit.x, fit.y + fit.height - height, fit.width, height};
}

void paintSeekBar(const SeekBarContent& content, PictureRect place, WindowOverlay& overlay) {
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

}  // namespace velkor
