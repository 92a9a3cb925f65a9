// The whole show, checked frame by frame against models of what each effect
// must put on screen.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "adapter_fonts.h"
#include "app/picture/changed_rows.h"
#include "data/intro_data.h"
#include "data/show_timeline.h"
#include "effects/title_screen.h"
#include "intro/intro_sequence.h"
#include "machine_fixture.h"
#include "music/music_player.h"

namespace velkor {
namespace {

using testing::RecordingHost;
using testing::rgb;
using testing::rowDiffers;

// Frames of the show: noise fields in 2..301, held in 301..400, the title
// alone in 401, then frame k of the loop in 401 + k.
constexpr std::uint64_t kFirstNoiseFrame = 2;
constexpr std::uint64_t kLastNoiseFrame = 1 + kNoiseFrames;
constexpr std::uint64_t kLastHoldFrame = kTitleFrame - 1;

std::uint32_t startColour(std::uint8_t index) {
  return rgb(StartPalette[index * 3], StartPalette[index * 3 + 1], StartPalette[index * 3 + 2]);
}

std::uint32_t rasterColour(const RasterLine& line, std::uint8_t entry) {
  return rgb(line[entry * 3], line[entry * 3 + 1], line[entry * 3 + 2]);
}

std::string where(std::uint64_t frame, std::uint32_t x, std::uint32_t line) {
  return "frame " + std::to_string(frame) + " x " + std::to_string(x) + " scan line " + std::to_string(line);
}

// Runs the show to `lastFrame`, giving each frame to `check`; with `wanted`,
// only the pictures it asks for are built.
void runShow(std::uint64_t lastFrame, const std::function<void(const Frame&)>& check,
             std::initializer_list<KeyEvent> keys = {}, const std::function<bool(std::uint64_t)>& wanted = {}) {
  RecordingHost host(lastFrame);
  host.keep = [](std::uint64_t) { return false; };
  Machine pc(&host);
  host.onFrame = check;
  if (wanted) {
    pc.adapter().setPicturesWanted(wanted(1));
    host.onFrame = [&](const Frame& frame) {
      pc.adapter().setPicturesWanted(wanted(frame.number + 1));
      check(frame);
    };
  }
  for (const KeyEvent& key : keys) pc.scheduleKeyEvent(key);
  MusicPlayer music(pc);
  try {
    runIntroSequence(pc, music);
  } catch (const MachineStop&) {
    return;
  }
  FAIL() << "the show ended before frame " << lastFrame;
}

std::uint32_t at(const Frame& frame, std::uint32_t x, std::uint32_t line) {
  return frame.pixels[std::size_t{line} * frame.width + x];
}

TEST(Show, NoiseFillsExactlyTheFirst256CellsChangesEveryFrameAndFreezesDuringTheHold) {
  std::uint8_t generator = 12;
  std::vector<std::uint32_t> lastField;
  runShow(kLastHoldFrame + 1, [&](const Frame& frame) {
    ASSERT_EQ(frame.width, 320u);
    const std::vector<std::uint32_t> pixels(frame.pixels.begin(), frame.pixels.end());
    if (frame.number < kFirstNoiseFrame) {
      for (std::uint32_t p : pixels) ASSERT_EQ(p, 0u);
      return;
    }
    if (frame.number > kLastNoiseFrame) {
      if (frame.number <= kLastHoldFrame) {
        ASSERT_EQ(pixels, lastField) << "frame " << frame.number;
      }
      return;
    }
    std::array<std::uint8_t, 256> codes{};
    for (int cell = 255; cell >= 0; --cell) {
      generator = static_cast<std::uint8_t>(((generator >> 2) | (generator << 6)) - 74);
      codes[cell] = generator;
    }
    for (std::uint32_t line = 0; line < 400; ++line) {
      const std::uint32_t row = line / 2;
      for (std::uint32_t x = 0; x < 320; ++x) {
        const std::uint32_t cell = row / 8 * 40 + x / 8;
        bool set = false;
        if (cell < 256) set = AdapterFont8x8[codes[cell] * 8 + row % 8] & (0x80 >> (x % 8));
        ASSERT_EQ(at(frame, x, line), set ? 0xFFFFFFu : 0u) << where(frame.number, x, line);
      }
    }
    ASSERT_NE(pixels, lastField) << "frame " << frame.number;
    lastField = pixels;
  });
}

// What video memory holds after the title screen is composed.
std::vector<std::uint8_t> titleScreen() {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  composeTitleScreen(pc);
  std::vector<std::uint8_t> screen(VgaAdapter::kScreenBytes);
  for (std::uint16_t i = 0; i < screen.size(); ++i) screen[i] = pc.peekVideo(i);
  return screen;
}

// The scroll band as the scroller's rules say it must look after each frame.
class ScrollBandModel {
 public:
  void advance(std::uint64_t loopFrame) {
    for (auto& row : band_) std::copy(row.begin() + 1, row.end(), row.begin());
    const std::uint64_t letter = (loopFrame - 1) / 8;
    const std::uint64_t column = (loopFrame - 1) % 8;
    const auto code = static_cast<std::uint8_t>(ScrollText[letter % 1486]);
    const auto colour = static_cast<std::uint8_t>(16 + (letter + 1) % 20);
    for (std::size_t row = 0; row < 8; ++row) {
      band_[row][319] = GlyphTable[code * 64 + column * 8 + row] ? colour : 0;
    }
  }
  std::uint8_t at(std::uint32_t x, std::uint32_t row) const { return band_[row][x]; }

 private:
  std::array<std::array<std::uint8_t, 320>, 8> band_{};
};

TEST(Show, EveryLoopFrameShowsTheBarTheTitleAndTheScrollerAsTheirRulesSay) {
  const std::vector<std::uint8_t> title = titleScreen();
  ScrollBandModel band;
  constexpr std::uint64_t kLoopFrames = 300;
  const RasterLine restore = RasterTableBehind[42];
  runShow(kTitleFrame + kLoopFrames, [&](const Frame& frame) {
    if (frame.number < kTitleFrame) return;
    if (frame.number == kTitleFrame) {
      for (std::uint32_t line = 0; line < 400; ++line) {
        for (std::uint32_t x = 0; x < 320; ++x) {
          ASSERT_EQ(at(frame, x, line), startColour(title[line / 2 * 320 + x])) << where(frame.number, x, line);
        }
      }
      return;
    }
    const std::uint64_t k = frame.number - kTitleFrame;
    band.advance(k);
    const std::uint32_t barTop = k == 1 ? 4 : RasterStartTable[(k - 1) % 128];
    const RasterColourTable& bar = ((k - 1) / 64) % 2 == 0 ? RasterTableInFront : RasterTableBehind;
    const auto cyclePhase = static_cast<std::uint8_t>(k % 20);
    for (std::uint32_t line = 0; line < 400; ++line) {
      const std::uint32_t row = line / 2;
      for (std::uint32_t x = 0; x < 320; ++x) {
        const std::uint8_t index = row >= 160 && row < 168 ? band.at(x, row - 160) : title[row * 320 + x];
        std::uint32_t expected = startColour(index);
        if (index < 4) {
          if (line >= barTop && line < barTop + 42) {
            expected = rasterColour(bar[line - barTop], index);
          } else if (k > 1 || line >= barTop) {
            expected = rasterColour(restore, index);
          }
        } else if (index >= 16 && index < 36) {
          const std::size_t c = (cyclePhase + index - 16u) * 3;
          expected = rgb(CycleColourTable[c], CycleColourTable[c + 1], CycleColourTable[c + 2]);
        }
        ASSERT_EQ(at(frame, x, line), expected) << where(frame.number, x, line) << " index " << int(index);
      }
    }
  });
}

TEST(Show, OnlyTheSpaceBarsMakeCodeEndsTheLoopAndItDoesNotAnswerTheFirstQuestion) {
  constexpr std::uint64_t kSpace = 520;
  auto press = [](std::uint64_t frame, std::uint8_t code) {
    return KeyEvent{(frame - 1) * VideoTiming::kDotsPerFrame, code};
  };
  std::optional<std::vector<std::uint32_t>> questionFrame;
  bool sawDialogue = false;
  runShow(kSpace + 120,
          [&](const Frame& frame) {
            const bool titleShown = at(frame, 0, 2 * 32) != 0;  // the logo's rule
            if (frame.number > kTitleFrame && frame.number < kSpace) {
              ASSERT_TRUE(titleShown) << "frame " << frame.number;
            }
            if (frame.number == kSpace + 1) {
              ASSERT_FALSE(titleShown);
              sawDialogue = true;
              questionFrame.emplace(frame.pixels.begin(), frame.pixels.end());
            }
            if (frame.number > kSpace + 1) {
              ASSERT_EQ(std::vector<std::uint32_t>(frame.pixels.begin(), frame.pixels.end()), *questionFrame)
                  << "frame " << frame.number << ": the first question was answered without a key";
            }
          },
          {press(450, 0x1E), press(455, 0x9E), press(460, 0xB9), press(470, 0x1C), press(475, 0x9C), press(480, 0x01),
           press(kSpace, 0x39), press(kSpace + 6, 0xB9)});
  EXPECT_TRUE(sawDialogue);
}

// The short show's first frames (the viewer's keys as `velkor --keys
// 700:space,800:enter,900:enter,1000:enter` presses them), building only
// the pictures `wanted` asks for, each frame to `check`.
void runShortShow(std::uint64_t lastFrame, const std::function<bool(std::uint64_t)>& wanted,
                  const std::function<void(const Frame&)>& check) {
  auto press = [](std::uint64_t frame, std::uint8_t code) {
    return KeyEvent{(frame - 1) * VideoTiming::kDotsPerFrame, code};
  };
  runShow(lastFrame, check,
          {press(700, 0x39), press(706, 0xB9), press(800, 0x1C), press(806, 0x9C), press(900, 0x1C), press(906, 0x9C),
           press(1000, 0x1C), press(1006, 0x9C)},
          wanted);
}

// Pictures nobody wants (frames 600 to 619) leave the one before in place, so
// the next picture's account is against that one. A front end's ChangedRows
// takes the account where it holds and compares where it does not (a front
// end that looks at every third frame only); one that skips frames 500 to
// 509 after taking accounts may count more rows as changed, but misses none.
TEST(Show, EachPictureNamesTheRowsThatDifferFromThePictureBuiltBeforeIt) {
  constexpr std::uint64_t kLastFrame = 1'020;
  std::vector<std::uint32_t> built;
  std::uint32_t builtWidth = 0;
  std::uint64_t builtNumber = 0;
  std::uint64_t told = 0;
  std::uint64_t rowsToldChanged = 0;
  struct Watcher {
    std::function<bool(std::uint64_t)> looksAt;
    bool exact;
    ChangedRows rows;
    std::vector<std::uint32_t> seen;
  };
  std::array<Watcher, 3> watchers{
      Watcher{[](std::uint64_t) { return true; }, true, {}, {}},
      Watcher{[](std::uint64_t number) { return number % 3 == 0; }, true, {}, {}},
      Watcher{[](std::uint64_t number) { return number < 500 || number >= 510; }, false, {}, {}},
  };
  const auto wanted = [](std::uint64_t number) { return number < 600 || number >= 620; };
  runShortShow(kLastFrame, wanted, [&](const Frame& frame) {
    if (frame.pixels.empty()) return;
    for (std::size_t at = 0; at < watchers.size(); ++at) {
      Watcher& watcher = watchers[at];
      if (!watcher.looksAt(frame.number)) continue;
      const std::span<const std::uint8_t> changed = watcher.rows.compare(frame);
      for (std::uint32_t row = 0; row < frame.height && watcher.seen.size() == frame.pixels.size(); ++row) {
        const bool differs = rowDiffers(frame, watcher.seen, row);
        if (watcher.exact || differs) {
          ASSERT_EQ(changed[row] != 0, differs) << "watcher " << at << ", frame " << frame.number << " row " << row;
        }
      }
      watcher.seen.assign(frame.pixels.begin(), frame.pixels.end());
    }
    if (frame.width == 320 && builtWidth == 320) {
      ASSERT_EQ(frame.rowsChanged.size(), frame.height) << "frame " << frame.number;
      ASSERT_EQ(frame.changedSince, builtNumber) << "frame " << frame.number;
      ++told;
      for (std::uint32_t row = 0; row < frame.height; ++row) {
        const bool differs = rowDiffers(frame, built, row);
        ASSERT_EQ(frame.rowsChanged[row] != 0, differs) << "frame " << frame.number << " row " << row;
        rowsToldChanged += differs;
      }
    } else {
      ASSERT_TRUE(frame.rowsChanged.empty()) << "frame " << frame.number;
    }
    built.assign(frame.pixels.begin(), frame.pixels.end());
    builtWidth = frame.width;
    builtNumber = frame.number;
  });
  EXPECT_EQ(told, kLastFrame - 1 - 20);  // all but the first and those not built
  // The raster bar and the scroller move: some rows change, most stand still.
  EXPECT_GT(rowsToldChanged, told);
  EXPECT_LT(rowsToldChanged, told * 400 / 2);
}

// The builder leaves alone what it finds right in the picture it draws over;
// that picture is another when some are not built, and what is drawn must not
// depend on it.
TEST(Show, APictureIsTheSameWhicheverPicturesWereBuiltBeforeIt) {
  constexpr std::uint64_t kLastFrame = 1'020;
  const auto fingerprint = [](const Frame& frame) {
    std::uint64_t hash = 14'695'981'039'346'656'037u;
    for (const std::uint32_t pixel : frame.pixels) hash = (hash ^ pixel) * 1'099'511'628'211u;
    return hash;
  };
  std::map<std::uint64_t, std::uint64_t> everyPicture;
  runShortShow(
      kLastFrame, [](std::uint64_t) { return true; },
      [&](const Frame& frame) { everyPicture[frame.number] = fingerprint(frame); });
  for (const std::uint64_t every : {2, 7}) {
    std::uint64_t compared = 0;
    runShortShow(
        kLastFrame, [every](std::uint64_t number) { return number % every == 0; },
        [&](const Frame& frame) {
          if (frame.pixels.empty()) return;
          ASSERT_EQ(fingerprint(frame), everyPicture.at(frame.number))
              << "every " << every << ", frame " << frame.number;
          ++compared;
        });
    EXPECT_EQ(compared, kLastFrame / every);
  }
}

}  // namespace
}  // namespace velkor
