// Every row of the table of outputs through the same cases, as the command
// line and the run see it: whatever a new output is, these hold for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/frame_names.h"
#include "app/cli/command_line.h"
#include "app/output_table.h"
#include "app/run/show_run.h"
#include "support.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;
using testing::TempDir;

// A name the row's output takes: of its first kind, if it has kinds.
std::string targetName(const OutputKind& kind) {
  if (kind.target == OutputTarget::FrameFolder) return "frames";
  return "out" + std::string(kind.kinds.extensions.empty() ? ".out" : kind.kinds.extensions.front());
}

// The row every clash is tried against: one that takes any name.
const OutputKind& anyNameFile() {
  for (const OutputKind& kind : outputKinds()) {
    if (kind.target != OutputTarget::FrameFolder && kind.kinds.extensions.empty()) return kind;
  }
  throw std::logic_error("no output takes any name");
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A refusal at once: usage status, one line naming the option and `said`
// (in any case), nothing on stdout and `folder` as it was.
void expectRefused(const RunResult& run, const OutputKind& kind, const std::string& said, const fs::path& folder,
                   const std::vector<std::string>& before) {
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find(std::string(kind.option)), std::string::npos) << run.err;
  EXPECT_NE(lowerCase(run.err).find(said), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(namesIn(folder), before);
}

TEST(Outputs, EveryRowRefusesAnEmptyNameAClashAndAFolderItCannotWriteIn) {
  for (const OutputKind& kind : outputKinds()) {
    SCOPED_TRACE(std::string(kind.option));
    const std::string option(kind.option);
    TempDir dir;
    std::ofstream(dir / "plain-file") << "x";
    const std::vector<std::string> before{"plain-file"};

    expectRefused(testing::runVelkor({"--headless", "--frames", "5", option, ""}, dir.path()), kind, "empty",
                  dir.path(), before);

    const std::string blocked = (dir / "plain-file" / targetName(kind)).string();
    expectRefused(testing::runVelkor({"--headless", "--frames", "5", option, blocked}, dir.path()), kind,
                  "not a directory", dir.path(), before);

    // Another output on the same file, or on one of the frames it writes.
    const OutputKind& other = kind.option == anyNameFile().option ? outputKinds()[1] : anyNameFile();
    const std::string target = targetName(kind);
    const std::string clash = kind.target == OutputTarget::FrameFolder ? target + "/" + pngFrameName(1) : target;
    const RunResult run = testing::runVelkor(
        {"--headless", "--frames", "5", option, target, std::string(other.option), clash}, dir.path());
    expectRefused(run, other, "names the same file as", dir.path(), before);
  }
}

// A front end that fails at a given frame, as a full disk would.
class FailingAt : public FrontEnd {
 public:
  explicit FailingAt(std::uint64_t frame) : frame_(frame) {}
  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (frame.number == frame_) throw std::runtime_error("the disk is full");
    return true;
  }

 private:
  std::uint64_t frame_;
};

TEST(Outputs, EveryRowIsWholeWhenTheRunCompletesAndGoneWhenItFails) {
  constexpr std::uint64_t kFrames = 5;
  for (const OutputKind& kind : outputKinds()) {
    SCOPED_TRACE(std::string(kind.option));
    for (const bool fails : {false, true}) {
      TempDir dir;
      const fs::path target = dir / targetName(kind);
      ShowSettings settings;
      settings.run.viewer = Viewer::Scripted;
      settings.run.frames = kFrames;
      GivenOnCommandLine given;
      given.setTarget(std::string(kind.option), target);
      FailingAt frontEnd(fails ? kFrames - 1 : kFrames + 1);
      {
        ShowRun run(settings.run, settings.sound, outputOrders(outputKinds(), given, settings));
        if (fails) {
          EXPECT_THROW(run.play(frontEnd), ShowError);
        } else {
          EXPECT_EQ(run.play(frontEnd).committed, std::vector<fs::path>{target});
        }
      }
      if (fails) {
        // Nothing, not even a temporary.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
        continue;
      }
      // Only the output itself, and all of it.
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{target.filename().string()});
      if (kind.target == OutputTarget::FrameFolder) {
        EXPECT_EQ(namesIn(target).size(), kFrames);
        for (std::uint64_t frame = 1; frame <= kFrames; ++frame) {
          EXPECT_GT(fs::file_size(target / pngFrameName(frame)), 0u) << frame;
        }
      } else {
        EXPECT_GT(fs::file_size(target), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace velkor
