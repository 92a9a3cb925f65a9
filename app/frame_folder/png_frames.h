// The frames of a run as PNG files in a folder: an output of the run like
// the others, made in a folder of its own beside the target and put in
// place as a whole, holding the frames its settings pick. With the
// inspector, each file is the picture scaled sharp to twice its scan lines
// (800 rows, 4:3) with the inspector beside it, in square pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/options/option_list.h"
#include "app/output/output.h"
#include "app/values/frame_ranges.h"

namespace velkor {

struct FrameFolderSettings {
  FrameRanges frames;  // every frame
};

inline constexpr std::string_view kFrameFolderOption = "--png";
inline constexpr std::string_view kFramesPickedOption = "--png-frames";

void addFrameFolderOptions(OptionList& list, FrameFolderSettings& folder);

// Throws OptionRefused when frames are picked for no folder.
void checkFrameFolderSettings(const GivenOptions& given);
// Throws OptionRefused when the folder would take none of its frames
// from `firstFrame` to `lastFrame`, the frames the run keeps, which `kept`
// names ("before --frames 5").
void checkFramesWithinLimit(const GivenOptions& given, const FrameFolderSettings& folder, std::uint64_t firstFrame,
                            std::uint64_t lastFrame, const std::string& kept);

// The folder is made with the first frame it holds, so that a run that
// cannot be set up leaves none behind.
std::unique_ptr<Output> makePngFrames(const std::filesystem::path& target, const FrameFolderSettings& folder,
                                      bool inspect = false);

}  // namespace velkor
