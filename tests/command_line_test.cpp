#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "app/cli/near_miss.h"
#include "app/values/frame_ranges.h"
#include "app/values/key_script.h"
#include "data/show_timeline.h"
#include "platform/vga/video_timing.h"
#include "support.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::TempDir;

// Runs the velkor binary with a command line written as one string of words.
RunResult runVelkor(const std::string& words) {
  std::istringstream in(words);
  std::vector<std::string> arguments;
  for (std::string word; in >> word;) arguments.push_back(word);
  return testing::runVelkor(arguments);
}

TEST(KeyScript, ParsesFramesAndKeyNames) {
  EXPECT_EQ(
      parseKeyScript("700:space,800:enter,9:escape,10:a,11:z,12:0,13:9"),
      (std::vector<ScriptedKey>{{700, 0x39}, {800, 0x1C}, {9, 0x01}, {10, 0x1E}, {11, 0x2C}, {12, 0x0B}, {13, 0x0A}}));
  const auto events = keyEventsFor({{2, 0x39}});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].time, VideoTiming::kDotsPerFrame);
  EXPECT_EQ(events[1].time, 7 * VideoTiming::kDotsPerFrame);
  EXPECT_EQ(events[1].scanCode, 0xB9);
}

TEST(KeyScript, RejectsMalformedItemsNamingThem) {
  for (const char* bad : {"", "700", "700:", ":space", "0:space", "-3:space", "x:space", "700:spacebar", "700:space,",
                          "700:space,,800:enter", "1e3:space", "99999999999999999999:a"}) {
    EXPECT_THROW(parseKeyScript(bad), std::invalid_argument) << bad;
  }
  try {
    parseKeyScript("700:space,800:entr");
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("800:entr"), std::string::npos);
  }
}

// As the README's key table writes them, or in capitals; only ASCII letters fold.
TEST(KeyScript, KeyNamesAreTakenInEitherCase) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"Space", 0x39}, {"SPACE", 0x39}, {"sPaCe", 0x39}, {"Enter", 0x1C}, {"ESCAPE", 0x01}, {"A", 0x1E}, {"Z", 0x2C}};
  for (const auto& [name, scanCode] : cases) {
    EXPECT_EQ(parseKeyScript(std::string("700:") + name), (std::vector<ScriptedKey>{{700, scanCode}})) << name;
  }
  // Dotless and dotted I, the Kelvin sign and the long s fold to ASCII letters in some locales; not here,
  // nor does any other letter beyond ASCII.
  for (const char* name :
       {"700:\xC4\xB1", "700:\xC4\xB0", "700:\xE2\x84\xAA", "700:\xC5\xBFpace", "700:Spac\xC3\x89"}) {
    EXPECT_THROW(parseKeyScript(name), std::invalid_argument) << name;
  }
}

TEST(FrameRanges, ParseRangesAndSingleFrames) {
  const FrameRanges ranges = FrameRanges::parse("3-5,9,20-20");
  for (std::uint64_t f : {3, 4, 5, 9, 20}) EXPECT_TRUE(ranges.contains(f)) << f;
  for (std::uint64_t f : {1, 2, 6, 8, 10, 19, 21}) EXPECT_FALSE(ranges.contains(f)) << f;
  EXPECT_TRUE(FrameRanges().contains(123456));
  for (const char* bad : {"", "5-3", "0-4", "a", "3-", "-3", "1,,2", "1-2-3"}) {
    EXPECT_THROW(FrameRanges::parse(bad), std::invalid_argument) << bad;
  }
}

TEST(Headless, TheScriptedViewerSeesTheDialogueAndTheCreditLine) {
  const RunResult run = runVelkor("--headless --keys 700:space,800:enter,900:enter,1000:enter");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "VELKOR'98 TRAINED BY GLIMMEX\n"
            "\n"
            "UNLIMITED ENTRANCE FEE  ? NO\n"
            "UNLIMITED VOTING SHEETS ? NO ;)\n"
            "UNLIMITED BEER ?????????? YESSSSS!\n"
            "VELKOR'98+++ by glimmex+kib/pluvanics\n");
}

TEST(Headless, FramesAreWrittenAsPngsAndTwoRunsAreIdentical) {
  TempDir first, second;
  const std::string loopFrame = std::to_string(kFirstLoopFrame);
  const std::string loopPng = "frame-000" + loopFrame + ".png";
  const std::string common =
      "--headless --keys 450:space,460:enter,470:enter,480:enter --png-frames 1-3," + loopFrame + ",619-9999 --png ";
  const RunResult a = runVelkor(common + first.path().string());
  const RunResult b = runVelkor(common + second.path().string());
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(first.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The run ends with the credit line's text-mode frame, 140 frames after the last answer.
  const std::vector<std::string> expected = {"frame-000001.png", "frame-000002.png", "frame-000003.png", loopPng};
  ASSERT_EQ(names.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), expected);
  EXPECT_EQ(names[4], "frame-000619.png");
  EXPECT_EQ(names[5], "frame-000620.png");
  for (const std::string& name : names) {
    EXPECT_EQ(readFile(first.path() / name), readFile(second.path() / name)) << name;
  }
  const std::vector<std::uint8_t> png = readBytes(first.path() / loopPng);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ(testing::be32(png, 16), 320u);
  EXPECT_EQ(testing::be32(png, 20), 400u);
  // The credit line's frame is in text mode.
  const std::vector<std::uint8_t> text = readBytes(first.path() / "frame-000620.png");
  ASSERT_GT(text.size(), 24u);
  EXPECT_EQ(testing::be32(text, 16), 720u);
  EXPECT_EQ(testing::be32(text, 20), 400u);
  // Both carry the shape of their pixels on a 4:3 screen, in pixels per
  // unit across and down with the unit unknown.
  const auto chunkAt = [](const std::vector<std::uint8_t>& bytes, std::string_view type) {
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), type.begin(), type.end()) - bytes.begin());
  };
  for (const auto& [picture, x, y] : {std::tuple{png, 3u, 5u}, std::tuple{text, 27u, 20u}}) {
    const std::size_t chunk = chunkAt(picture, "pHYs");
    ASSERT_LT(chunk, chunkAt(picture, "IDAT"));
    EXPECT_EQ(testing::be32(picture, chunk - 4), 9u);
    EXPECT_EQ(testing::be32(picture, chunk + 4), x);
    EXPECT_EQ(testing::be32(picture, chunk + 8), y);
    EXPECT_EQ(picture.at(chunk + 12), 0);
  }
}

// A run builds only the pictures someone looks at: none for sound files
// alone, those of --png-frames for --png. Nothing else may change with it.
TEST(Headless, PicturesNobodyLooksAtAreNotBuiltAndNothingElseChanges) {
  TempDir none, every, some;
  const std::string common = "--headless --keys 450:space,460:enter,470:enter,480:enter";
  const auto soundFiles = [](const TempDir& dir) {
    return " --wav " + (dir / "show.wav").string() + " --vgm " + (dir / "show.vgm").string() + " --dro " +
           (dir / "show.dro").string();
  };
  const RunResult soundOnly = runVelkor(common + soundFiles(none));
  const RunResult everyPicture = runVelkor(common + soundFiles(every) + " --png " + (every / "frames").string());
  const std::string loop = std::to_string(kFirstLoopFrame);
  const std::string picked = "2," + loop + "," + std::to_string(kFirstLoopFrame + 101) + ",619-620";
  const RunResult somePictures = runVelkor(common + " --png " + some.path().string() + " --png-frames " + picked);
  for (const RunResult* run : {&soundOnly, &everyPicture, &somePictures}) {
    ASSERT_EQ(run->exitCode, 0) << run->err;
    EXPECT_EQ(run->out, soundOnly.out);
    EXPECT_EQ(run->err, soundOnly.err);
  }
  for (const char* name : {"show.wav", "show.vgm", "show.dro"}) {
    EXPECT_EQ(readFile(none / name), readFile(every / name)) << name;
  }
  // The run ends with the credit line's frame, 620.
  EXPECT_EQ(std::distance(fs::directory_iterator(every / "frames"), fs::directory_iterator()), 620);
  std::size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(some.path())) {
    EXPECT_EQ(readFile(entry.path()), readFile(every / "frames" / entry.path().filename())) << entry.path();
    ++compared;
  }
  EXPECT_EQ(compared, 5u);
}

TEST(Headless, WithoutKeysARunHoldsTheWholeShowOnceAndEnds) {
  TempDir dir;
  const RunResult run = testing::runVelkor({"--headless", "--wav", (dir / "show.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1), "VELKOR'98+++ by glimmex+kib/pluvanics\n");
  // Quick, and stderr is no terminal: no progress line.
  EXPECT_EQ(run.err, "");
  // The sound up to the credit line's frame, 4603: 65.7 s.
  const std::vector<std::uint8_t> wav = readBytes(dir / "show.wav");
  const double seconds = testing::le32(wav, 40) / 4.0 / 49'716;
  const double frameSeconds = double(VideoTiming::kDotsPerFrame) / kDotClockHz;
  EXPECT_NEAR(seconds, 4603 * frameSeconds, frameSeconds);
}

TEST(Headless, StopsAfterTheGivenFrameWithANote) {
  TempDir dir;
  const RunResult run = runVelkor("--headless --frames 5 --png " + dir.path().string());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("stopped after frame 5"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "frame-000005.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "frame-000006.png"));
}

TEST(NearMiss, SuggestsOnlyWhatIsNearlyTyped) {
  const std::vector<std::string> known = {"--record", "--frames", "--headless", "--help", "-h", "nuked", "woody"};
  const std::pair<const char*, const char*> cases[] = {
      {"Nuked", "nuked"},          {"NUKED", "nuked"}, {"--recrod", "--record"}, {"--recor", "--record"},
      {"--headles", "--headless"}, {"woodi", "woody"}, {"--frame", "--frames"},  {"-x", nullptr},
      {"--ful", nullptr},          {"zzz", nullptr},   {"--wav", nullptr},       {"", nullptr},
  };
  for (const auto& [typed, meant] : cases) {
    const std::optional<std::string> suggested = nearMiss(typed, known);
    EXPECT_EQ(suggested, meant ? std::optional<std::string>(meant) : std::nullopt) << typed;
  }
}

TEST(CommandLine, HelpIsGroupedWrappedAndFreeOfParserLabels) {
  const RunResult help = runVelkor("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* text : {"--headless", "--keys", "--frames", "--png", "--png-frames", "42052", "--record", "--quiet",
                           "Watching in a window:", "Headless runs and their files:", "Sound:", "Film:", "General:",
                           "Examples:", "Exit status:", "128+N"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  for (const char* label : {"Excludes", "Needs", "UINT", " in [", ":{", "REQUIRED"}) {
    EXPECT_EQ(help.out.find(label), std::string::npos) << label;
  }
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  const RunResult version = runVelkor("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("velkor ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace velkor
