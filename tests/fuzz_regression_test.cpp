// Every input kept for the fuzz targets, the seeds and the inputs that once
// made a target fail, goes through the same checks in the normal suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "tests/fuzz/fuzz_inputs.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// The files of tests/fuzz/corpus/<target> and tests/fuzz/regressions/<target>.
std::vector<fs::path> keptInputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path directory = fs::path(VELKOR_SOURCE_DIR) / "tests" / "fuzz" / kind / target;
    if (!fs::is_directory(directory)) continue;
    for (const auto& entry : fs::directory_iterator(directory)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
  }
  return files;
}

TEST(FuzzInputs, CommandLineParsersTakeEveryKeptInput) {
  const std::vector<fs::path> inputs = keptInputs("command_line");
  EXPECT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) EXPECT_NO_THROW(fuzz::checkCommandLineInput(testing::readFile(input))) << input;
}

TEST(FuzzInputs, SongCompilerTakesEveryKeptInput) {
  const std::vector<fs::path> inputs = keptInputs("song_text");
  EXPECT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) EXPECT_NO_THROW(fuzz::checkSongTextInput(testing::readFile(input))) << input;
}

}  // namespace
}  // namespace velkor
