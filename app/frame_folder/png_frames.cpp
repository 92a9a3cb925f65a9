#include "app/frame_folder/png_frames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "app/files/frame_names.h"
#include "app/files/png_writer.h"
#include "app/files/staged_folder.h"
#include "app/front_end/front_end.h"

namespace velkor {

namespace {

class PngFrames : public Output {
 public:
  PngFrames(std::filesystem::path folder, const FrameRanges& frames) : folder_(std::move(folder)), frames_(frames) {}

  bool wantsPicture(std::uint64_t number) const override { return frames_.contains(number); }

  void frameDone(const Frame& frame) override {
    if (!wantsPicture(frame.number)) return;
    // The frames go in place together once the run has completed; the
    // folder is made with the first of them, and goes with a failed run.
    if (!staged_) {
      try {
        staged_.emplace(folder_);
      } catch (const std::runtime_error& error) {
        throw ShowError(std::string(kFrameFolderOption), error.what());
      }
    }
    std::span<const std::uint8_t> png;
    try {
      png = encoder_.encode(frame);
    } catch (const std::runtime_error& error) {
      throw ShowError(std::string(kFrameFolderOption), error.what());
    }
    staged_->add(pngFrameName(frame.number), png);
  }

  void finish(DotTime) override {}

  void publish() override {
    if (staged_) staged_->publish();
  }

 private:
  std::filesystem::path folder_;
  const FrameRanges& frames_;
  PngEncoder encoder_;
  std::optional<StagedFolder> staged_;
};

}  // namespace

void addFrameFolderOptions(OptionList& list, FrameFolderSettings& folder) {
  list.parsed({kFramesPickedOption, "RANGES", withDefault("Only write these frames to --png: A-B[,C-D...]", "all"),
               OptionGroup::Headless},
              [&folder](const std::string& ranges) { folder.frames = FrameRanges::parse(ranges); });
}

void checkFrameFolderSettings(const GivenOptions& given) {
  if (given.given(kFramesPickedOption) && !given.target(kFrameFolderOption)) {
    throw OptionRefused(kFramesPickedOption, "picks the frames written to --png, and there is no --png");
  }
}

void checkFramesWithinLimit(const GivenOptions& given, const FrameFolderSettings& folder, std::uint64_t firstFrame,
                            std::uint64_t lastFrame, const std::string& kept) {
  if (given.target(kFrameFolderOption) && !folder.frames.anyWithin(firstFrame, lastFrame)) {
    throw OptionRefused(kFramesPickedOption, "none of these frames comes " + kept);
  }
}

std::unique_ptr<Output> makePngFrames(const std::filesystem::path& target, const FrameFolderSettings& folder) {
  return std::make_unique<PngFrames>(target, folder.frames);
}

}  // namespace velkor
