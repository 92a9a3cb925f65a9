#include "app/run/headless.h"

#include <stdexcept>

#include "app/files/frame_names.h"
#include "app/files/output_file.h"
#include "app/files/png_writer.h"

namespace velkor {

namespace {

class PngFrames : public FrontEnd {
 public:
  explicit PngFrames(const Options& options) : options_(options) {}

  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (!options_.pngDirectory || !options_.pngFrames.contains(frame.number)) return true;
    // The folder is made with the first frame it holds, so that a run that
    // cannot be set up leaves none behind.
    if (!folderMade_) {
      try {
        ensureWritableDirectory(*options_.pngDirectory);
      } catch (const std::runtime_error& error) {
        throw ShowError("--png", error.what());
      }
      folderMade_ = true;
    }
    writePng(frame, *options_.pngDirectory / pngFrameName(frame.number));
    return true;
  }

 private:
  const Options& options_;
  bool folderMade_ = false;
};

}  // namespace

ShowOutcome runHeadless(const Options& options) {
  PngFrames frames(options);
  ShowRun run(options, Viewer::Scripted);
  return run.play(frames);
}

}  // namespace velkor
