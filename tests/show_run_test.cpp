#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/output_table.h"
#include "app/run/show_run.h"
#include "data/show_timeline.h"
#include "machine_fixture.h"
#include "platform/set1_scan_codes.h"

namespace velkor {
namespace {

using testing::timeAt;

// A front end that types given bytes at given frames and may close the show.
class ScriptedFrontEnd : public FrontEnd {
 public:
  std::optional<unsigned> rate;
  std::map<std::uint64_t, std::vector<std::uint8_t>> typedAt;
  std::uint64_t closeAfter = 20'000;  // a run that goes wrong still ends
  std::function<void(const Frame&)> onFrame;

  std::vector<std::uint64_t> numbers;
  std::vector<DotTime> ends;
  std::size_t samples = 0;

  std::optional<unsigned> liveSampleRate() const override { return rate; }

  bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound,
                 std::vector<std::uint8_t>& typed) override {
    numbers.push_back(frame.number);
    ends.push_back(frame.end);
    samples += liveSound.size();
    if (onFrame) onFrame(frame);
    if (const auto keys = typedAt.find(frame.number); keys != typedAt.end()) {
      typed.insert(typed.end(), keys->second.begin(), keys->second.end());
    }
    return frame.number < closeAfter;
  }
};

std::vector<std::uint8_t> pressAndRelease(std::uint8_t code) {
  return {code, static_cast<std::uint8_t>(code | kBreakBit)};
}

TEST(ShowRun, LiveKeysReachTheProgramOneBytePerFrameAndTheLiveSoundKeepsUp) {
  // Each key is typed whole within one frame, as a quick tap: the frame
  // loop reads the port once a pass and would miss a make code followed at
  // once by its break.
  ScriptedFrontEnd frontEnd;
  frontEnd.rate = 48'000;
  frontEnd.typedAt = {{kFirstLoopFrame + 10, pressAndRelease(set1::kSpace)},
                      {kFirstLoopFrame + 200, pressAndRelease(set1::kEnter)},
                      {kFirstLoopFrame + 300, pressAndRelease(set1::kEnter)},
                      {kFirstLoopFrame + 400, pressAndRelease(set1::kEnter)}};
  ShowRun run(RunSettings{}, SoundSettings{});
  ::testing::internal::CaptureStdout();
  const ShowOutcome outcome = run.play(frontEnd);
  const std::string echoed = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(outcome.end, RunEnd::ProgramExited);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.committed.empty());
  EXPECT_NE(echoed.find("UNLIMITED BEER"), std::string::npos) << echoed;
  ASSERT_FALSE(frontEnd.numbers.empty());
  EXPECT_EQ(outcome.lastFrame, frontEnd.numbers.back());
  for (std::size_t i = 0; i < frontEnd.numbers.size(); ++i) {
    ASSERT_EQ(frontEnd.numbers[i], i + 1);
    ASSERT_EQ(frontEnd.ends[i], timeAt(i + 1, VideoTiming::kPictureLines, 0));
  }
  // Stereo samples of the live rate, up to the last frame's end.
  EXPECT_EQ(frontEnd.samples, 2 * (frontEnd.ends.back() * 48'000 / kDotClockHz));
}

TEST(ShowRun, TheViewerOrTheFrameLimitEndsTheRunAfterAWholeFrame) {
  {
    ScriptedFrontEnd frontEnd;
    frontEnd.closeAfter = 5;
    ShowRun run(RunSettings{}, SoundSettings{});
    const ShowOutcome outcome = run.play(frontEnd);
    EXPECT_EQ(outcome.end, RunEnd::ViewerClosed);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.lastFrame, 5u);
    EXPECT_EQ(frontEnd.samples, 0u);  // it plays no live sound
  }
  {
    ScriptedFrontEnd frontEnd;
    RunSettings settings;
    settings.viewer = Viewer::Scripted;
    settings.frames = 7;
    ShowRun run(settings, SoundSettings{});
    const ShowOutcome outcome = run.play(frontEnd);
    EXPECT_EQ(outcome.end, RunEnd::FrameLimit);
    EXPECT_EQ(outcome.lastFrame, 7u);
    EXPECT_EQ(frontEnd.numbers.size(), 7u);
  }
}

TEST(ShowRun, CompletesItsFilesAndNamesThem) {
  const std::filesystem::path vgm =
      std::filesystem::path(::testing::TempDir()) / ("velkor-show-run-" + std::to_string(::getpid()) + ".vgm");
  ShowSettings settings;
  settings.run.viewer = Viewer::Scripted;
  settings.run.frames = 3;
  GivenOnCommandLine given;
  given.setTarget("--vgm", vgm);
  ScriptedFrontEnd frontEnd;
  {
    ShowRun run(settings.run, settings.sound, outputOrders(outputKinds(), given, settings));
    const ShowOutcome outcome = run.play(frontEnd);
    EXPECT_EQ(outcome.committed, std::vector<std::filesystem::path>{vgm});
  }
  EXPECT_TRUE(std::filesystem::exists(vgm));
  std::filesystem::remove(vgm);

  frontEnd.onFrame = [](const Frame& frame) {
    if (frame.number == 2) throw std::runtime_error("the disk is full");
  };
  {
    ShowRun run(settings.run, settings.sound, outputOrders(outputKinds(), given, settings));
    EXPECT_THROW(run.play(frontEnd), ShowError);
  }
  EXPECT_FALSE(std::filesystem::exists(vgm));
}

TEST(ShowRun, AFrontEndsFailureEndsTheRunAsOneErrorNamingItsOption) {
  struct Case {
    std::function<void()> fail;
    std::string option;
    std::string what;
  };
  const std::vector<Case> cases = {
      {[] { throw std::runtime_error("cannot write x.png"); }, "", "cannot write x.png"},
      {[] { throw ShowError("--png", "full"); }, "--png", "--png: full"},
  };
  for (const Case& c : cases) {
    ScriptedFrontEnd frontEnd;
    frontEnd.onFrame = [&](const Frame& frame) {
      if (frame.number == 3) c.fail();
    };
    ShowRun run(RunSettings{}, SoundSettings{});
    try {
      run.play(frontEnd);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ShowError& error) {
      EXPECT_EQ(error.option(), c.option);
      EXPECT_STREQ(error.what(), c.what.c_str());
    }
  }
}

}  // namespace
}  // namespace velkor
