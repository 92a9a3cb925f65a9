#include "app/run/headless.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "app/files/frame_names.h"
#include "app/files/output_file.h"
#include "app/files/png_writer.h"
#include "app/files/staged_folder.h"

namespace velkor {

namespace {

class PngFrames : public FrontEnd {
 public:
  explicit PngFrames(const Options& options) : options_(options) {}
  ~PngFrames() override {
    // A run that failed leaves no folder of its own making behind, if empty.
    const bool published = !staged_ || staged_->published();
    staged_.reset();
    std::error_code ignored;
    if (madeFolder_ && !published) std::filesystem::remove(*options_.pngDirectory, ignored);
  }

  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (!options_.pngDirectory || !options_.pngFrames.contains(frame.number)) return true;
    // The folder is made with the first frame it holds, so that a run that
    // cannot be set up leaves none behind; the frames go in place together
    // once the run has completed.
    if (!staged_) {
      try {
        std::error_code error;
        madeFolder_ = !std::filesystem::exists(*options_.pngDirectory, error);
        ensureWritableDirectory(*options_.pngDirectory);
        staged_.emplace(*options_.pngDirectory);
      } catch (const std::runtime_error& error) {
        throw ShowError("--png", error.what());
      }
    }
    std::span<const std::uint8_t> png;
    try {
      png = encoder_.encode(frame);
    } catch (const std::runtime_error& error) {
      throw ShowError("--png", error.what());
    }
    staged_->add(pngFrameName(frame.number), png);
    return true;
  }

  void publishFiles() override {
    if (staged_) staged_->publish();
  }

  void runEnded(const ShowOutcome& outcome) override {
    const auto frame = static_cast<unsigned long long>(outcome.lastFrame);
    if (outcome.end == RunEnd::FrameLimit && !options_.record.quiet) {
      std::fprintf(stderr, "velkor: stopped after frame %llu%s\n", frame,
                   options_.frames ? "" : " (the limit of a headless run without --frames)");
    }
    if (outcome.end == RunEnd::Interrupted) {
      std::fprintf(stderr, "velkor: interrupted after frame %llu; the files written so far are complete\n", frame);
    }
  }

 private:
  const Options& options_;
  PngEncoder encoder_;
  std::optional<StagedFolder> staged_;
  bool madeFolder_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadless(const Options& options) { return std::make_unique<PngFrames>(options); }

}  // namespace velkor
