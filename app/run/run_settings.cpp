#include "app/run/run_settings.h"

#include <string>
#include <utility>

#include "app/values/moment.h"

namespace velkor {

std::optional<std::uint64_t> frameLimit(const RunSettings& run) {
  if (run.viewer != Viewer::Scripted) return std::nullopt;
  return run.frames.value_or(kDefaultHeadlessFrames);
}

std::string frameLimitText(const RunSettings& run) {
  const std::string last = std::to_string(run.frames.value_or(kDefaultHeadlessFrames));
  return run.frames ? std::string(kFramesOption) + " " + last : "the limit of a headless run, frame " + last;
}

void addFrameLimitOption(OptionList& list, RunSettings& run) {
  list.number({kFramesOption, "N",
               withDefault("Stop after frame N, with a note on stderr",
                           "the show's end; with --keys " + std::to_string(kDefaultHeadlessFrames) +
                               ", ten minutes of show"),
               OptionGroup::Headless},
              1, kLastFrame, [&run](std::uint64_t frame) { run.frames = frame; });
}

void addRunOptions(OptionList& list, RunSettings& run) {
  list.flag({kProgressOption, "",
             "Show the progress line (frames done, speed, time left) also on a run of less than two seconds"
             " or when stderr is no terminal",
             OptionGroup::Headless},
            run.progress);
  list.flag({kQuietOption, "", "No progress line and no note when a run stops at its last frame; errors still show",
             OptionGroup::Headless},
            run.quiet);
  list.excludes(kQuietOption, kProgressOption);
  list.parsed({kKeysOption, "LIST",
               "Scripted keys, headless or in the window: FRAME:KEY items apart by commas, KEY being space, enter,"
               " escape, a-z or 0-9 in either case. The key goes down as that frame's picture starts and comes up " +
                   std::to_string(kKeyHoldFrames) + " frames later",
               OptionGroup::General},
              [&run](const std::string& script) { run.keys = parseKeyScript(script); });
}

void addWindowMomentOptions(OptionList& list, RunSettings& run) {
  const auto moment = [&list](std::string_view name, std::string help, std::optional<std::uint64_t>& frame) {
    list.parsed({name, "TIME", std::move(help), OptionGroup::Window, true},
                [&frame](const std::string& text) { frame = frameAt(parseMoment(text)); });
  };
  moment(kFromOption, "Start at that moment of the show: seconds (42.5) or [HH:]MM:SS[.fff] (0:42.5)", run.fromFrame);
  moment(kToOption, "Pause at that moment, written as for --from", run.toFrame);
}

void checkMoments(const RunSettings& run, std::uint64_t lastFrame) {
  if (run.fromFrame && run.toFrame && *run.toFrame < *run.fromFrame) {
    throw OptionRefused(kToOption, "comes before " + std::string(kFromOption));
  }
  for (const auto& [option, frame] : {std::pair{kFromOption, run.fromFrame}, std::pair{kToOption, run.toFrame}}) {
    if (frame && *frame > lastFrame) {
      throw OptionRefused(option, "lies past the show's end, " + momentText(lastFrame) + " (frame " +
                                      std::to_string(lastFrame) + ")");
    }
  }
}

void checkRunSettings(const RunSettings& run) {
  if (run.progress && run.viewer == Viewer::Live) {
    throw OptionRefused(kProgressOption, "is the progress line of a headless run; give --headless too");
  }
}

void checkKeysWithinLimit(const RunSettings& run) {
  const std::optional<std::uint64_t> last = frameLimit(run);
  for (const ScriptedKey& key : run.keys) {
    if (last && key.frame > *last) {
      throw OptionRefused(kKeysOption, "a key at frame " + std::to_string(key.frame) + " comes after " +
                                           frameLimitText(run));
    }
  }
}

}  // namespace velkor
