#include "app/run/screen_parts.h"

#include <cstdint>

#include "effects/noise_screen.h"
#include "effects/scroller.h"
#include "effects/title_screen.h"

namespace velkor {

namespace {

// Each pixel row is drawn on two scan lines.
constexpr unsigned kLinesPerRow = 2;

void mark(LineParts& parts, unsigned topRow, unsigned rows, ScreenPart part) {
  for (unsigned line = topRow * kLinesPerRow; line < (topRow + rows) * kLinesPerRow && line < parts.size(); ++line) {
    parts[line] = part;
  }
}

LineParts noiseParts() {
  LineParts parts{};
  const unsigned cellRows = (kNoiseCells + kNoiseCellsPerRow - 1) / kNoiseCellsPerRow;
  mark(parts, 0, cellRows * kNoiseCellRows, ScreenPart::Noise);
  return parts;
}

LineParts titleParts() {
  LineParts parts{};
  mark(parts, kLogoTopRow, kLogoRows, ScreenPart::Logo);
  for (const StripedBand& band : kBands) mark(parts, band.topRow, band.rowColours.size(), ScreenPart::Band);
  for (const TitlePlacement& placement : kTitlePlacements) {
    mark(parts, placement.topRow, kTitleLineRows, ScreenPart::TitleText);
  }
  mark(parts, kScrollBandTopRow, kScrollBandRows, ScreenPart::Scroller);
  return parts;
}

LineParts consoleParts() {
  LineParts parts{};
  parts.fill(ScreenPart::Console);
  return parts;
}

}  // namespace

const LineParts& screenParts(ShowPhase phase) {
  static const LineParts noise = noiseParts();
  static const LineParts title = titleParts();
  static const LineParts console = consoleParts();
  switch (phase) {
    case ShowPhase::Noise:
    case ShowPhase::Hold:
      return noise;
    case ShowPhase::TitleScreen:
      return title;
    case ShowPhase::Dialogue:
    case ShowPhase::TextScreen:
      return console;
  }
  return noise;
}

}  // namespace velkor
