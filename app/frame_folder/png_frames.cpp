#include "app/frame_folder/png_frames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/frame_names.h"
#include "app/files/png_writer.h"
#include "app/files/staged_folder.h"
#include "app/front_end/front_end.h"
#include "app/picture/inspector_view.h"
#include "app/picture/picture_scaler.h"

namespace velkor {

namespace {

// The picture of an inspected frame: scan lines two rows each.
constexpr int kInspectedHeight = 2 * static_cast<int>(VideoTiming::kPictureLines);

// The frame scaled sharp into the 4:3 picture kInspectedHeight rows high,
// the inspector beside it.
class InspectedPicture {
 public:
  InspectedPicture()
      : fit_(fitPicture(
            {kInspectedHeight * static_cast<int>(kMonitorWidth) / static_cast<int>(kMonitorHeight), kInspectedHeight},
            {kMonitorWidth, kMonitorHeight}, false)),
        size_{fit_.width + inspectorWidth(kInspectedHeight), kInspectedHeight},
        pixels_(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height)) {}

  Frame draw(const Frame& frame, const Inspection& inspection) {
    const PixelTarget whole{pixels_.data(), size_.width, size_};
    scaler_.scale(frame.pixels, {static_cast<int>(frame.width), static_cast<int>(frame.height)}, whole, fit_);
    paintInspector(inspection, {pixels_.data() + fit_.width, size_.width, {size_.width - fit_.width, size_.height}});
    Frame picture;
    picture.number = frame.number;
    picture.width = static_cast<std::uint32_t>(size_.width);
    picture.height = static_cast<std::uint32_t>(size_.height);
    picture.pixels = pixels_;
    picture.end = frame.end;
    return picture;
  }

 private:
  PictureRect fit_;
  PictureSize size_;
  std::vector<std::uint32_t> pixels_;
  PictureScaler scaler_{Scaling::Sharp};
};

class PngFrames : public Output {
 public:
  PngFrames(std::filesystem::path folder, const FrameRanges& frames, bool inspect)
      : folder_(std::move(folder)), frames_(frames) {
    if (inspect) inspected_.emplace();
  }

  bool wantsPicture(std::uint64_t number) const override { return frames_.contains(number); }
  bool wantsInspection(std::uint64_t number) const override { return inspected_ && frames_.contains(number); }
  void inspected(const Inspection& inspection) override { inspection_ = &inspection; }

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
      if (inspected_ && inspection_ != nullptr && inspection_->frame == frame.number) {
        png = encoder_.encode(inspected_->draw(frame, *inspection_), PixelShape::Square);
      } else {
        png = encoder_.encode(frame);
      }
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
  std::optional<InspectedPicture> inspected_;
  const Inspection* inspection_ = nullptr;  // of the frame at hand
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

std::unique_ptr<Output> makePngFrames(const std::filesystem::path& target, const FrameFolderSettings& folder,
                                      bool inspect) {
  return std::make_unique<PngFrames>(target, folder.frames, inspect);
}

}  // namespace velkor
