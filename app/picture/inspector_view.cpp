#include "app/picture/inspector_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "adapter_fonts.h"

namespace velkor {

namespace {

constexpr int kLines = static_cast<int>(VideoTiming::kPictureLines);
constexpr int kDots = static_cast<int>(VideoTiming::kDotsPerLine);
constexpr int kPictureDots = static_cast<int>(VideoTiming::kPictureDots);

// The least layout, 440 x 400; everything below is in its pixels and
// scales by the whole multiple the inspector is drawn at.
constexpr int kLeastWidth = 440;
constexpr int kLeastHeight = kLines;
constexpr int kMargin = 6;  // left of the scan lines: where a line is marked
constexpr int kDotsPerPixel = 4;
constexpr int kBeamWidth = kDots / kDotsPerPixel;
constexpr int kSwatchWidth = 5;  // 20 dots; the DAC takes an entry every 24 (three port writes)
constexpr int kTextX = kMargin + kBeamWidth + 6;
constexpr int kGlyph = 8;
constexpr int kPitch = 9;  // a text line
constexpr std::size_t kTextColumns = (kLeastWidth - kTextX) / kGlyph;
constexpr int kGap = 4;  // between the parts
constexpr int kPaletteCell = 11;
constexpr int kMeterWidth = 64;
constexpr int kMeterHeight = 6;
// The meter's span, in decibels below the loudest a channel can be.
constexpr double kMeterFloor = -48;
constexpr double kMeterLoud = -12;
constexpr double kMeterHot = -3;

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kGround = 0x101010;
constexpr std::uint32_t kPictureDotsGround = 0x23262A;
constexpr std::uint32_t kBlankGround = 0x3C3C3C;
constexpr std::uint32_t kSplitLineGround = 0x4E3A0C;  // a write landed in the picture part
constexpr std::uint32_t kSplitLineMark = 0xFFB020;
constexpr std::uint32_t kHoverMark = 0xFFFFFF;
constexpr std::uint32_t kHoverPictureDots = 0x5A5E64;
constexpr std::uint32_t kHoverBlank = 0x6E6E6E;
constexpr std::uint32_t kHeading = 0xFFFFFF;
constexpr std::uint32_t kText = 0xC8C8C8;
constexpr std::uint32_t kDim = 0x787878;
constexpr std::uint32_t kKeyOn = 0x60E060;
constexpr std::uint32_t kWrittenFrame = 0xFFFFFF;
constexpr std::uint32_t kMeterGround = 0x303030;
constexpr std::uint32_t kMeterQuiet = 0x40C040;
constexpr std::uint32_t kMeterLoudColour = 0xE0D040;
constexpr std::uint32_t kMeterHotColour = 0xF04030;

constexpr unsigned char kMiddleDot = 0xFA;  // in code page 437, the adapter's fonts' layout

// The palette's entries the raster bar rewrites on each of its lines.
constexpr unsigned kBarEntries = 4;

int scaleFor(int height) { return std::max(1, height / kLeastHeight); }

std::string format(const char* pattern, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

class Canvas {
 public:
  Canvas(PixelTarget target, int scale) : target_(target), scale_(scale) {}

  int scale() const { return scale_; }

  // In the target's own pixels.
  void fillPixels(int x, int y, int width, int height, std::uint32_t colour) {
    const int right = std::min(x + width, target_.size.width);
    const int bottom = std::min(y + height, target_.size.height);
    const std::uint32_t opaque = kOpaque | colour;
    for (int row = std::max(y, 0); row < bottom; ++row) {
      std::uint32_t* line = target_.pixels + static_cast<std::ptrdiff_t>(row) * target_.pitch;
      std::fill(line + std::max(x, 0), line + std::max(right, std::max(x, 0)), opaque);
    }
  }

  // In the layout's pixels.
  void fill(int x, int y, int width, int height, std::uint32_t colour) {
    fillPixels(x * scale_, y * scale_, width * scale_, height * scale_, colour);
  }

  // `text` in the adapter's 8 x 8 glyphs from (x, y) of the layout, cut
  // off at `right`.
  void write(std::string_view text, int x, int y, std::uint32_t colour, int right = kLeastWidth) {
    const std::uint32_t opaque = kOpaque | colour;
    for (const char glyph : text) {
      if (x + kGlyph > right) return;
      const unsigned code = static_cast<unsigned char>(glyph);
      for (int line = 0; line < kGlyph; ++line) {
        const unsigned bits = AdapterFont8x8[code * kGlyph + static_cast<unsigned>(line)];
        if (bits == 0) continue;
        for (int dot = 0; dot < kGlyph; ++dot) {
          if ((bits & (0x80u >> dot)) == 0) continue;
          const int px = (x + dot) * scale_;
          const int py = (y + line) * scale_;
          if (px + scale_ > target_.size.width || py + scale_ > target_.size.height) continue;
          for (int row = 0; row < scale_; ++row) {
            std::fill_n(target_.pixels + static_cast<std::ptrdiff_t>(py + row) * target_.pitch + px, scale_, opaque);
          }
        }
      }
      x += kGlyph;
    }
  }

 private:
  PixelTarget target_;
  int scale_;
};

// Rows [first, end) of a target `height` high that scan line `line` takes.
struct LineRows {
  int first;
  int end;
};
LineRows rowsOf(int line, int height) {
  const int first = line * height / kLines;
  return {first, std::max((line + 1) * height / kLines, first + 1)};
}

BeamPosition beamOf(const DacWrite& write) { return VideoTiming::beamAt(write.time); }

// The raster bar as the writes show it: a run of lines each with writes to
// entries 0..3 in its horizontal blank, each line's writes showing from the
// next line on; the run's last writes put the colours back.
struct BarLines {
  int firstShaded = -1;  // none
  int lastShaded = -1;
  bool inFront = false;  // entries 1..3 took entry 0's shade
};

BarLines barLines(const Inspection& inspection) {
  std::array<bool, kLines> inBlank{};
  std::array<DacColour, kLines> shade{};
  std::array<bool, kLines> covers{};  // entries 1..3 took entry 0's colour on that line
  for (const DacWrite& write : inspection.writes) {
    const BeamPosition beam = beamOf(write);
    if (beam.line >= VideoTiming::kPictureLines || beam.dot < VideoTiming::kPictureDots || write.index >= kBarEntries) {
      continue;
    }
    if (write.index == 0) {
      inBlank[beam.line] = true;
      shade[beam.line] = write.colour;
      covers[beam.line] = true;
    } else if (write.colour != shade[beam.line]) {
      covers[beam.line] = false;
    }
  }
  BarLines bar;
  for (int line = 0; line < kLines; ++line) {
    if (!inBlank[line]) continue;
    int last = line;
    while (last + 1 < kLines && inBlank[last + 1]) ++last;
    if (last > line) {
      bar = {line + 1, last, covers[line]};
      break;
    }
    line = last;
  }
  return bar;
}

std::string hexColour(const DacColour& colour) {
  return format("%02X %02X %02X", colour.red, colour.green, colour.blue);
}

std::string machineTime(std::uint64_t frame) {
  // The frame's picture starts at (frame - 1) frame periods.
  const double seconds =
      static_cast<double>((frame - 1) * VideoTiming::kDotsPerFrame) / static_cast<double>(kDotClockHz);
  const auto minutes = static_cast<unsigned>(seconds / 60);
  return format("%u:%06.3f", minutes, seconds - 60.0 * minutes);
}

std::uint32_t rgbOf(const DacColour& colour) { return toRgb(colour); }

void paintScanLines(Canvas& canvas, const Inspection& inspection, int height, std::optional<unsigned> hovered) {
  const int scale = canvas.scale();
  const int beamX = kMargin * scale;
  const int pictureWidth = kPictureDots / kDotsPerPixel * scale;
  const int blankWidth = kBeamWidth * scale - pictureWidth;
  std::array<bool, kLines> split{};
  for (const DacWrite& write : inspection.writes) {
    const BeamPosition beam = beamOf(write);
    if (beam.line < VideoTiming::kPictureLines && beam.dot < VideoTiming::kPictureDots) split[beam.line] = true;
  }
  for (int line = 0; line < kLines; ++line) {
    const LineRows rows = rowsOf(line, height);
    const int count = rows.end - rows.first;
    const bool hover = hovered && *hovered == static_cast<unsigned>(line);
    canvas.fillPixels(beamX, rows.first, pictureWidth, count,
                      hover         ? kHoverPictureDots
                      : split[line] ? kSplitLineGround
                                    : kPictureDotsGround);
    canvas.fillPixels(beamX + pictureWidth, rows.first, blankWidth, count, hover ? kHoverBlank : kBlankGround);
    if (split[line]) {
      // Marked a little taller than the line, to be seen at any size.
      canvas.fillPixels(0, rows.first - scale, (kMargin - 2) * scale, count + 2 * scale, kSplitLineMark);
    }
  }
  for (const DacWrite& write : inspection.writes) {
    const BeamPosition beam = beamOf(write);
    if (beam.line >= VideoTiming::kPictureLines) continue;
    const LineRows rows = rowsOf(static_cast<int>(beam.line), height);
    canvas.fillPixels(beamX + static_cast<int>(beam.dot) / kDotsPerPixel * scale, rows.first, kSwatchWidth * scale,
                      rows.end - rows.first, rgbOf(write.colour));
  }
  if (hovered && *hovered < VideoTiming::kPictureLines) {
    const LineRows rows = rowsOf(static_cast<int>(*hovered), height);
    // Marked in the margin, a little taller than the line, to be seen at any size.
    const int reach = std::max(1, scale);
    canvas.fillPixels(0, rows.first - reach, (kMargin - 2) * scale, rows.end - rows.first + 2 * reach, kHoverMark);
  }
}

int paintMachine(Canvas& canvas, const Inspection& inspection, int y) {
  canvas.write(format("frame %llu", static_cast<unsigned long long>(inspection.frame)), kTextX, y, kHeading);
  canvas.write(machineTime(inspection.frame), kTextX + 14 * kGlyph, y, kHeading);
  y += kPitch;
  std::string phase(phaseName(inspection.phase));
  phase += format(" %c mode %02Xh", kMiddleDot, inspection.mode);
  canvas.write(phase, kTextX, y, kText);
  y += kPitch;
  canvas.write(format("3DAh read %u times", inspection.statusReads), kTextX, y, kText);
  y += kPitch;
  std::size_t beforePicture = 0;
  for (const DacWrite& write : inspection.writes) {
    if (beamOf(write).line >= VideoTiming::kPictureLines) ++beforePicture;
  }
  std::string writes = format("DAC: %zu entries written", inspection.writes.size());
  if (beforePicture > 0) writes += format(", %zu in v-blank", beforePicture);
  canvas.write(writes, kTextX, y, kText);
  y += kPitch;
  canvas.write("beam: dots 0-799, blank 640+", kTextX, y, kDim);
  y += kPitch;
  if (!inspection.paletteLoads.empty()) {
    canvas.write("mode set: palette loaded", kTextX, y, kText);
    y += kPitch;
  }
  return y;
}

int paintPalette(Canvas& canvas, const Inspection& inspection, int y) {
  canvas.write("palette at the picture's end", kTextX, y, kHeading);
  y += kPitch;
  for (unsigned entry = 0; entry < inspection.palette.size(); ++entry) {
    const int x = kTextX + static_cast<int>(entry % 16) * kPaletteCell;
    const int top = y + static_cast<int>(entry / 16) * kPaletteCell;
    if (inspection.written.test(entry)) canvas.fill(x, top, kPaletteCell, kPaletteCell, kWrittenFrame);
    canvas.fill(x + 1, top + 1, kPaletteCell - 2, kPaletteCell - 2, kGround);
    canvas.fill(x + 2, top + 2, kPaletteCell - 4, kPaletteCell - 4, rgbOf(inspection.palette[entry]));
  }
  y += 16 * kPaletteCell + 2;
  canvas.write("framed: written this frame", kTextX, y, kDim);
  return y + kPitch;
}

void paintMeter(Canvas& canvas, int x, int y, float level) {
  canvas.fill(x, y, kMeterWidth, kMeterHeight, kMeterGround);
  if (level <= 0) return;
  const double decibels = 20 * std::log10(static_cast<double>(level));
  const auto reach = [](double db) {
    return static_cast<int>(std::lround(std::clamp((db - kMeterFloor) / -kMeterFloor, 0.0, 1.0) * kMeterWidth));
  };
  const int lit = reach(decibels);
  const int quiet = std::min(lit, reach(kMeterLoud));
  const int loud = std::min(lit, reach(kMeterHot));
  canvas.fill(x, y, quiet, kMeterHeight, kMeterQuiet);
  canvas.fill(x + quiet, y, loud - quiet, kMeterHeight, kMeterLoudColour);
  canvas.fill(x + loud, y, lit - loud, kMeterHeight, kMeterHotColour);
}

int paintSong(Canvas& canvas, const Inspection& inspection, int y) {
  if (inspection.songPlaying) {
    canvas.write(format("song: tick %llu", static_cast<unsigned long long>(inspection.songTicks)), kTextX, y, kHeading);
  } else {
    canvas.write("song: not playing", kTextX, y, kHeading);
  }
  y += kPitch;
  // Columns, in glyphs: the channel, its note and key, the song's order
  // entry and row on it, and the level.
  constexpr int kOrderColumn = 11;
  constexpr int kRowColumn = 15;
  constexpr int kMeterColumn = 19;
  canvas.write("c note key ord row level", kTextX, y, kDim);
  y += kPitch;
  for (unsigned c = 0; c < kChipChannels; ++c) {
    const ChipChannel& chip = inspection.chip[c];
    const SongChannel& song = inspection.song[c];
    const std::uint32_t colour = chip.keyOn ? kKeyOn : kDim;
    canvas.write(format("%u %-4s %s", c, noteName(chip.block, chip.fNumber).c_str(), chip.keyOn ? "on" : "off"), kTextX,
                 y, colour);
    if (song.playing) {
      canvas.write(format("%3u", song.order), kTextX + kOrderColumn * kGlyph, y, kText);
      canvas.write(format("%3u", song.row), kTextX + kRowColumn * kGlyph, y, kText);
    }
    paintMeter(canvas, kTextX + kMeterColumn * kGlyph, y + 1, chip.level);
    y += kPitch;
  }
  return y;
}

void paintHovered(Canvas& canvas, const Inspection& inspection, unsigned line, int y, int bottom) {
  const std::vector<std::string> text =
      describeScanLine(inspection, line, static_cast<std::size_t>(std::max(0, (bottom - y) / kPitch)), kTextColumns);
  for (std::size_t i = 0; i < text.size(); ++i) {
    canvas.write(text[i], kTextX, y, i == 0 ? kHeading : kText);
    y += kPitch;
  }
}

}  // namespace

int inspectorWidth(int height) { return kLeastWidth * scaleFor(height); }

InspectorSplit splitForInspector(PictureSize output, PictureSize unit, bool integerScale) {
  // The largest multiple whose inspector leaves the picture at least as
  // high as that multiple asks.
  PictureRect picture;
  int width = 0;
  for (int scale = scaleFor(output.height); scale >= 1; --scale) {
    width = kLeastWidth * scale;
    picture = fitPicture({std::max(output.width - width, 0), output.height}, unit, integerScale);
    if (scaleFor(picture.height) >= scale) break;
  }
  width = std::min(width, std::max(output.width - picture.width, 0));
  const int left = std::max((output.width - picture.width - width) / 2, 0);
  picture.x = left;
  return {picture, {left + picture.width, picture.y, width, picture.height}};
}

std::optional<unsigned> scanLineAt(int height, int y) {
  if (height <= 0 || y < 0 || y >= height) return std::nullopt;
  return static_cast<unsigned>(static_cast<long long>(y) * kLines / height);
}

std::vector<DacWrite> writesOnLine(const Inspection& inspection, unsigned line) {
  std::vector<DacWrite> on;
  for (const DacWrite& write : inspection.writes) {
    if (beamOf(write).line == line) on.push_back(write);
  }
  return on;
}

std::string lineEffect(const Inspection& inspection, unsigned line) {
  const ScreenPart part = line < inspection.parts.size() ? inspection.parts[line] : ScreenPart::Background;
  const BarLines bar = barLines(inspection);
  if (bar.firstShaded < 0 || static_cast<int>(line) < bar.firstShaded || static_cast<int>(line) > bar.lastShaded) {
    return std::string(screenPartName(part));
  }
  std::string effect = bar.inFront ? "raster bar, in front" : "raster bar, behind";
  if (part != ScreenPart::Background) effect += ", over the " + std::string(screenPartName(part));
  return effect;
}

std::vector<std::string> describeScanLine(const Inspection& inspection, unsigned line, std::size_t mostLines,
                                          std::size_t columns) {
  std::vector<std::string> text;
  if (mostLines == 0) return text;
  // The heading, wrapped at its words.
  std::string heading = format("line %u: ", line) + lineEffect(inspection, line);
  while (columns > 0 && heading.size() > columns && text.size() + 1 < mostLines) {
    std::size_t cut = heading.rfind(' ', columns);
    if (cut == std::string::npos || cut == 0) cut = columns;
    text.push_back(heading.substr(0, cut));
    heading.erase(0, heading.find_first_not_of(' ', cut));
  }
  text.push_back(heading);
  const std::vector<DacWrite> writes = writesOnLine(inspection, line);
  if (writes.empty() && text.size() < mostLines) text.push_back("no palette writes");
  for (std::size_t i = 0; i < writes.size() && text.size() < mostLines; ++i) {
    const bool last = text.size() + 1 == mostLines;
    if (last && i + 1 < writes.size()) {
      text.push_back(format("... %zu more writes", writes.size() - i));
      break;
    }
    text.push_back(
        format("%3u <- %s at dot %u", writes[i].index, hexColour(writes[i].colour).c_str(), beamOf(writes[i]).dot));
  }
  return text;
}

void paintInspector(const Inspection& inspection, PixelTarget target, std::optional<unsigned> hovered) {
  const int height = target.size.height;
  Canvas canvas(target, scaleFor(height));
  // The ground, but for the scan lines, which paint their own.
  const int beamEnd = (kMargin + kBeamWidth) * canvas.scale();
  canvas.fillPixels(0, 0, kMargin * canvas.scale(), height, kGround);
  canvas.fillPixels(beamEnd, 0, target.size.width - beamEnd, height, kGround);
  paintScanLines(canvas, inspection, height, hovered);
  const int bottom = height / canvas.scale();
  int y = 2;
  y = paintMachine(canvas, inspection, y) + kGap;
  y = paintPalette(canvas, inspection, y) + kGap;
  y = paintSong(canvas, inspection, y) + kGap;
  if (hovered) paintHovered(canvas, inspection, *hovered, y, bottom);
}

}  // namespace velkor
