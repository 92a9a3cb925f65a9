// What one run of the show is: who watches, the keys pressed, where it
// starts and stops, and whether it shows its progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/front_end/front_end.h"
#include "app/options/option_list.h"
#include "app/output/clip.h"
#include "app/values/key_script.h"

namespace velkor {

struct RunSettings {
  Viewer viewer = Viewer::Live;
  std::vector<ScriptedKey> keys;
  std::optional<std::uint64_t> frames;  // the last frame of a headless run
  // --from and --to: the frames on screen at those moments, where the
  // window starts and pauses, and the clip a headless run's outputs keep.
  std::optional<std::uint64_t> fromFrame;
  std::optional<std::uint64_t> toFrame;
  bool quiet = false;                   // no progress line, no note at the frame limit
  bool progress = false;                // the progress line even where it would not show
};

// A headless run without --frames stops after ten minutes of show.
inline constexpr std::uint64_t kDefaultHeadlessFrames = 42'052;

inline constexpr std::string_view kFramesOption = "--frames";
inline constexpr std::string_view kFromOption = "--from";
inline constexpr std::string_view kToOption = "--to";
inline constexpr std::string_view kKeysOption = "--keys";
inline constexpr std::string_view kProgressOption = "--progress";
inline constexpr std::string_view kQuietOption = "--quiet";

// The last frame the run shows: none where a person watches, else --frames
// or the limit of a headless run.
std::optional<std::uint64_t> frameLimit(const RunSettings& run);
// That frame as messages name it: "--frames 5", "the limit of a headless run, frame 42052".
std::string frameLimitText(const RunSettings& run);

// The part of the show the run's outputs keep.
Clip clipOf(const RunSettings& run);

// --frames, which a headless run takes.
void addFrameLimitOption(OptionList& list, RunSettings& run);
// --from, --to, --progress, --quiet and --keys.
void addRunOptions(OptionList& list, RunSettings& run);

// Throws OptionRefused for --from or --to past `lastFrame`, the credit
// line's as the standard viewer sees the show.
void checkMoments(const RunSettings& run, std::uint64_t lastFrame);
// Throws OptionRefused for the progress line where a person watches, or
// a clip that ends before it starts.
void checkRunSettings(const RunSettings& run);
// Throws OptionRefused for --from or --to given where the song is
// exported alone, which has no show to cut.
void refuseClipOfSong(const GivenOptions& given);
// Throws OptionRefused for a key past the run's last frame.
void checkKeysWithinLimit(const RunSettings& run);
// Throws OptionRefused for a clip's moment past the end of a headless
// run's timeline: the show's end before the standard viewer, else the
// run's last frame.
void checkClipWithinTimeline(const RunSettings& run);

}  // namespace velkor
