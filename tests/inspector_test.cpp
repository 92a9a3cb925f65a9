// The inspector's record of a frame against what else tells the same: the
// adapter's own record and the picture it made, the intro's raster tables,
// the PNG frame of the same run, and the VGM capture's register writes.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/front_end/inspection.h"
#include "app/output_table.h"
#include "app/picture/inspector_view.h"
#include "app/run/show_run.h"
#include "app/show_settings.h"
#include "data/intro_data.h"
#include "data/show_timeline.h"
#include "platform/vga/vga_adapter.h"
#include "support.h"

namespace velkor {
namespace {

using testing::readBytes;
using testing::TempDir;

constexpr unsigned kLines = VideoTiming::kPictureLines;

// What a front end kept of the frames it asked the inspector for: the
// record, the adapter's own list of writes and the picture.
struct Inspected {
  Inspection inspection;
  std::vector<DacWrite> adapterWrites;
  std::vector<std::uint32_t> pixels;
};

class InspectingFrontEnd : public FrontEnd {
 public:
  explicit InspectingFrontEnd(std::set<std::uint64_t> frames) : frames_(std::move(frames)) {}

  void attachPlayer(Player& player) override { player_ = &player; }
  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (frames_.contains(frame.number)) {
      kept[frame.number] = {player_->inspection(),
                            {frame.dacWrites.begin(), frame.dacWrites.end()},
                            {frame.pixels.begin(), frame.pixels.end()}};
    }
    return frame.number < *frames_.rbegin();
  }

  std::map<std::uint64_t, Inspected> kept;

 private:
  std::set<std::uint64_t> frames_;
  Player* player_ = nullptr;
};

std::map<std::uint64_t, Inspected> inspect(std::set<std::uint64_t> frames) {
  InspectingFrontEnd frontEnd(std::move(frames));
  ShowRun run(RunSettings{}, SoundSettings{});
  run.play(frontEnd);
  return frontEnd.kept;
}

DacColour entryOf(const RasterLine& line, unsigned entry) {
  return {line[3 * entry], line[3 * entry + 1], line[3 * entry + 2]};
}

// The frame-loop pass that makes frame `number` (the first is frame 402)
// starts the bar at this line; the first pass keeps the state's start, 4.
unsigned rasterStartOf(std::uint64_t number) {
  const std::uint64_t pass = number - kTitleFrame;
  return pass == 1 ? 4 : RasterStartTable[(pass - 1) % RasterStartTable.size()];
}

TEST(Inspector, ItsScanLinesHoldTheAdaptersWritesAtTheBeamsDotInFrontOfTheLogoAndBehindIt) {
  // The bar goes down in front of the logo in passes 1..64 and up behind it
  // in 65..128; over the logo (pixel rows 32..63) in both of these.
  struct Case {
    std::uint64_t frame;
    const RasterColourTable& table;
    const char* effect;
  };
  const std::vector<Case> cases = {{kTitleFrame + 31, RasterTableInFront, "raster bar, in front, over the logo"},
                                   {kTitleFrame + 98, RasterTableBehind, "raster bar, behind, over the logo"}};
  const std::map<std::uint64_t, Inspected> kept = inspect({cases[0].frame, cases[1].frame});
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    const Inspected& seen = kept.at(c.frame);
    EXPECT_EQ(seen.inspection.writes, seen.adapterWrites);
    // Table line k lands in the blank of scan line start - 1 + k, all four
    // entries after the picture's 640 dots, and shows from the next line.
    const unsigned first = rasterStartOf(c.frame) - 1;
    for (unsigned k = 0; k < kRasterLines; ++k) {
      const unsigned line = first + k;
      const std::vector<DacWrite> on = writesOnLine(seen.inspection, line);
      ASSERT_EQ(on.size(), 4u) << "line " << line;
      for (unsigned entry = 0; entry < 4; ++entry) {
        EXPECT_EQ(on[entry].index, entry) << "line " << line;
        EXPECT_EQ(on[entry].colour, entryOf(c.table[k], entry)) << "line " << line << ", entry " << entry;
        EXPECT_GE(VideoTiming::beamAt(on[entry].time).dot, VideoTiming::kPictureDots) << "line " << line;
      }
      // The picture: the background at the left edge takes entry 0's colour on the next line.
      EXPECT_EQ(seen.pixels[(line + 1) * VgaAdapter::kWidth], toRgb(on[0].colour)) << "line " << line + 1;
    }
    EXPECT_TRUE(writesOnLine(seen.inspection, first - 1).empty());
    for (const DacWrite& write : writesOnLine(seen.inspection, first + kRasterLines)) EXPECT_GE(write.index, 4u);
    EXPECT_EQ(lineEffect(seen.inspection, 100), c.effect) << "pixel row 50, in the logo";
    EXPECT_EQ(lineEffect(seen.inspection, first), "logo") << "its line before the bar";
    // The scroller's 20 entries go in one stream after the bar, in the
    // picture part of the lines they land on.
    std::vector<DacWrite> cycle;
    for (const DacWrite& write : seen.inspection.writes) {
      if (write.index >= 16 && write.index < 36) cycle.push_back(write);
    }
    ASSERT_EQ(cycle.size(), 20u);
    EXPECT_LT(VideoTiming::beamAt(cycle.front().time).dot, VideoTiming::kPictureDots);
    EXPECT_GT(VideoTiming::beamAt(cycle.front().time).line, first + kRasterLines - 1);
    EXPECT_EQ(seen.inspection.writes.size(), 4 * kRasterLines + cycle.size());
    // Written this frame: entries 0..3 and 16..35, and no others.
    for (unsigned entry = 0; entry < 256; ++entry) {
      EXPECT_EQ(seen.inspection.written.test(entry), entry < 4 || (entry >= 16 && entry < 36)) << entry;
    }
  }
}

bool sameRecord(const Inspection& a, const Inspection& b) {
  std::array<float, kChipChannels> levelsA{};
  std::array<float, kChipChannels> levelsB{};
  for (unsigned c = 0; c < kChipChannels; ++c) {
    levelsA[c] = a.chip[c].level;
    levelsB[c] = b.chip[c].level;
  }
  return a.frame == b.frame && a.writes == b.writes && a.palette == b.palette && a.written == b.written &&
         a.statusReads == b.statusReads && a.songTicks == b.songTicks && levelsA == levelsB;
}

// Inspects frames 700..720 straight, seeks back to 705 and inspects 705..712
// again; then seeks on to 1000, which was never inspected, and on from it.
class SeekingFrontEnd : public FrontEnd {
 public:
  void attachPlayer(Player& player) override { player_ = &player; }
  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (frame.number >= 700) {
      (again_ ? second : first).emplace(frame.number, player_->inspection());
      levelSum += player_->inspection().chip[0].level;
    }
    if (frame.number == 720 && !again_) {
      again_ = true;
      player_->seek(705);
    }
    if (frame.number == 712 && again_) player_->seek(1000);
    return frame.number < 1005;
  }

  std::map<std::uint64_t, Inspection> first;
  std::map<std::uint64_t, Inspection> second;
  float levelSum = 0;

 private:
  Player* player_ = nullptr;
  bool again_ = false;
};

TEST(Inspector, AFrameSteppedOrSoughtBackToShowsItsRecordAsItWasShown) {
  SeekingFrontEnd frontEnd;
  ShowRun run(RunSettings{}, SoundSettings{});
  run.play(frontEnd);
  // The meter's levels too: a chip state kept on the way serves again.
  for (std::uint64_t frame = 705; frame <= 712; ++frame) {
    ASSERT_TRUE(frontEnd.second.contains(frame)) << frame;
    EXPECT_TRUE(sameRecord(frontEnd.first.at(frame), frontEnd.second.at(frame))) << frame;
  }
  // Frames never inspected before are made whole, their levels warmed up on
  // the second before.
  ASSERT_TRUE(frontEnd.second.contains(1000));
  EXPECT_EQ(frontEnd.second.at(1000).frame, 1000u);
  EXPECT_GT(frontEnd.levelSum, 0);
}

// The pixels a PNG decodes to, as 0x00RRGGBB.
std::vector<std::uint32_t> decodePng(const std::filesystem::path& file, std::uint32_t& width) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGB;
  width = image.width;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<std::uint32_t> pixels(std::size_t{image.width} * image.height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return pixels;
}

// A run that writes the PNG frames and the VGM capture of its frames, and
// keeps the inspector's records of some of them.
struct RunWithFiles {
  TempDir dir;
  std::map<std::uint64_t, Inspected> kept;
};

void runWithFiles(RunWithFiles& made, const std::set<std::uint64_t>& frames, const std::string& pngFrames) {
  ShowSettings settings;
  settings.run.viewer = Viewer::Scripted;
  settings.run.frames = *frames.rbegin();
  GivenOnCommandLine given;
  if (!pngFrames.empty()) {
    settings.frameFolder.frames = FrameRanges::parse(pngFrames);
    given.setTarget("--png", made.dir / "frames");
  }
  given.setTarget("--vgm", made.dir / "show.vgm");
  InspectingFrontEnd frontEnd(frames);
  ShowRun run(settings.run, settings.sound, outputOrders(outputKinds(), given, settings));
  run.play(frontEnd);
  made.kept = frontEnd.kept;
}

TEST(Inspector, ItsPaletteIsThePngFramesColoursBelowTheLastWrite) {
  // In a frame of the title screen, after the scroller's upload nothing
  // changes the palette: every line below shows the palette as the frame
  // ends, and the scroller's letters show entries 16..35.
  const std::uint64_t frame = kTitleFrame + 98;
  RunWithFiles made;
  runWithFiles(made, {frame}, std::to_string(frame));
  const Inspection& inspection = made.kept.at(frame).inspection;
  std::uint32_t width = 0;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
  const std::vector<std::uint32_t> png = decodePng(made.dir / "frames" / name, width);
  ASSERT_EQ(png.size(), std::size_t{VgaAdapter::kWidth} * kLines);
  std::set<std::uint32_t> palette;
  for (const DacColour& colour : inspection.palette) palette.insert(toRgb(colour));
  std::set<std::uint32_t> cycle;
  for (unsigned entry = 16; entry < 36; ++entry) cycle.insert(toRgb(inspection.palette[entry]));
  const unsigned lastWrite = VideoTiming::beamAt(inspection.writes.back().time).line;
  // The scroller's band, pixel rows 160..167.
  const unsigned bandTop = 2 * 160;
  const unsigned bandEnd = 2 * 168;
  ASSERT_LT(lastWrite, bandTop);
  std::set<std::uint32_t> letters;
  for (unsigned line = lastWrite + 1; line < kLines; ++line) {
    for (unsigned x = 0; x < width; ++x) {
      const std::uint32_t colour = png[std::size_t{line} * width + x];
      EXPECT_TRUE(palette.contains(colour)) << "line " << line << ", x " << x << ": " << std::hex << colour;
      if (line >= bandTop && line < bandEnd && colour != toRgb(inspection.palette[0])) letters.insert(colour);
    }
  }
  ASSERT_FALSE(letters.empty());
  for (const std::uint32_t colour : letters) EXPECT_TRUE(cycle.contains(colour)) << std::hex << colour;
}

// The chip's registers as the VGM capture has them written by the end of
// each of `ends` (dot times), from the capture's 44,100 Hz samples.
std::vector<std::array<std::uint8_t, 256>> vgmRegistersAt(const std::filesystem::path& file,
                                                          const std::vector<DotTime>& ends) {
  std::vector<std::array<std::uint8_t, 256>> states;
  std::array<std::uint8_t, 256> registers{};
  std::size_t next = 0;
  const auto passEnds = [&](std::uint64_t sample) {
    while (next < ends.size() && ticksAt(ends[next], 44'100) < sample) {
      states.push_back(registers);
      ++next;
    }
  };
  for (const testing::VgmCapture::Write& write : testing::readVgm(file).writes) {
    passEnds(write.sample);
    registers[static_cast<std::size_t>(write.reg)] = static_cast<std::uint8_t>(write.value);
  }
  passEnds(~std::uint64_t{0});
  return states;
}

TEST(Inspector, ItsChannelsAreTheVgmCapturesKeysAndNotesAtEachFrameAndTheSongsPlaceItsRows) {
  // Frames over the song's first bars, a few frames apart: notes start and
  // end between them, and the gaps key channels off.
  std::set<std::uint64_t> frames;
  for (std::uint64_t frame = kFirstLoopFrame; frame < kFirstLoopFrame + 700; frame += 7) frames.insert(frame);
  RunWithFiles made;
  runWithFiles(made, frames, "");
  std::vector<DotTime> ends;
  for (const auto& [number, seen] : made.kept) ends.push_back(seen.inspection.end);
  const std::vector<std::array<std::uint8_t, 256>> states = vgmRegistersAt(made.dir / "show.vgm", ends);
  ASSERT_EQ(states.size(), ends.size());
  std::size_t i = 0;
  std::array<unsigned, kChipChannels> keyedOn{};
  std::array<unsigned, kChipChannels> keyedOff{};
  for (const auto& [number, seen] : made.kept) {
    const std::array<std::uint8_t, 256>& registers = states[i++];
    for (unsigned c = 0; c < kChipChannels; ++c) {
      const ChipChannel& channel = seen.inspection.chip[c];
      const std::uint8_t keyBlock = registers[0xB0 + c];
      SCOPED_TRACE("frame " + std::to_string(number) + ", channel " + std::to_string(c));
      EXPECT_EQ(channel.keyOn, (keyBlock & 0x20) != 0);
      EXPECT_EQ(channel.block, (keyBlock >> 2) & 7);
      EXPECT_EQ(channel.fNumber, registers[0xA0 + c] | (keyBlock & 3) << 8);
      ++(channel.keyOn ? keyedOn : keyedOff)[c];
      // The channels the song leaves out make no sound.
      if (c >= 2) {
        EXPECT_EQ(channel.level, 0.0f);
      }
    }
    EXPECT_TRUE(seen.inspection.songPlaying);
    const std::uint64_t ticks = kMusicTicksPerPass * (number - kTitleFrame);
    EXPECT_EQ(seen.inspection.songTicks, ticks);
    // A channel reads a row on each tick that finds its counter, which
    // gains the speed 36 a tick from 0, past 127: the row on is one less
    // than the rows read. The lead's order list is of four-bar patterns,
    // the bass's of one bar each, 64 rows a bar.
    const std::uint64_t rowsRead = (36 * (ticks - 1)) / 128;
    if (rowsRead > 0) {
      const std::uint64_t row = rowsRead - 1;
      EXPECT_EQ(seen.inspection.song[0].order, row / 256);
      EXPECT_EQ(seen.inspection.song[0].row, row % 256);
      EXPECT_EQ(seen.inspection.song[1].order, row / 64);
      EXPECT_EQ(seen.inspection.song[1].row, row % 64);
    }
    for (unsigned c = 2; c < kChipChannels; ++c) EXPECT_FALSE(seen.inspection.song[c].playing) << c;
  }
  // Both playing channels were seen keyed on and off.
  for (unsigned c = 0; c < 2; ++c) {
    EXPECT_GT(keyedOn[c], 0u) << c;
    EXPECT_GT(keyedOff[c], 0u) << c;
  }
}

}  // namespace
}  // namespace velkor
