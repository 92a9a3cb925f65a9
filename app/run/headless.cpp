#include "app/run/headless.h"

#include <cstdio>
#include <filesystem>

#include "app/files/output_file.h"
#include "app/files/png_writer.h"

namespace velkor {

namespace {

std::filesystem::path framePath(const std::filesystem::path& directory, std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
  return directory / name;
}

class PngFrames : public FrontEnd {
 public:
  // Throws ShowError unless files can be made in the directory.
  explicit PngFrames(const Options& options) : options_(options) {
    if (!options_.pngDirectory) return;
    try {
      ensureWritableDirectory(*options_.pngDirectory);
    } catch (const std::runtime_error& error) {
      throw ShowError("--png", error.what());
    }
  }

  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (options_.pngDirectory && options_.pngFrames.contains(frame.number)) {
      writePng(frame, framePath(*options_.pngDirectory, frame.number));
    }
    return true;
  }

 private:
  const Options& options_;
};

}  // namespace

ShowOutcome runHeadless(const Options& options) {
  PngFrames frames(options);
  ShowRun run(options, Viewer::Scripted);
  return run.play(frames);
}

}  // namespace velkor
