#include "app/run/run_settings.h"

#include <string>
#include <utility>

#include "app/run/scripted_viewer.h"
#include "app/sound/sound_settings.h"
#include "app/values/moment.h"

namespace velkor {

std::optional<std::uint64_t> frameLimit(const RunSettings& run) {
  if (run.viewer != Viewer::Scripted) return std::nullopt;
  return run.frames.value_or(kDefaultHeadlessFrames);
}

Clip clipOf(const RunSettings& run) { return {run.fromFrame.value_or(1), run.toFrame}; }

namespace {

std::string frameText(std::uint64_t frame) { return "frame " + std::to_string(frame); }

void addMomentOption(OptionList& list, std::string_view option, std::string help, std::optional<std::uint64_t>& frame) {
  list.parsed({option, "TIME", std::move(help), OptionGroup::General},
              [&frame](const std::string& moment) { frame = frameAt(parseMoment(moment)); });
}

}  // namespace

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
  addMomentOption(list, kFromOption,
                  withDefault("Start at the frame on screen at TIME, in seconds (42.5) or [HH:]MM:SS[.fff]: the"
                              " window seeks there at once; headless, the files keep the show from there: --png"
                              " keeps the frames' own numbers (--png-frames picks among them), --wav and --record"
                              " start with the sound of that frame, --vgm and --dro with every register written so"
                              " far. A headless run still plays the show from its start",
                              "the start"),
                  run.fromFrame);
  addMomentOption(list, kToOption,
                  withDefault("Stop at the frame on screen at TIME, written as for --from: the window pauses"
                              " there; headless, the files keep the show up to it and the run ends with it, a film"
                              " without the held credit line. Given with --frames, TIME lies within it",
                              "the run's end"),
                  run.toFrame);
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

void checkMoments(const RunSettings& run, std::uint64_t lastFrame) {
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
  if (run.fromFrame && run.toFrame && *run.toFrame < *run.fromFrame) {
    throw OptionRefused(kToOption, "its " + frameText(*run.toFrame) + " comes before " + std::string(kFromOption) +
                                       "'s " + frameText(*run.fromFrame));
  }
}

void refuseClipOfSong(const GivenOptions& given) {
  for (const std::string_view option : {kFromOption, kToOption}) {
    if (given.given(option)) {
      throw OptionRefused(option, "cuts a clip of the show, and the song alone (" + std::string(kSongExportOption) +
                                      ") has no show to cut");
    }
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

void checkClipWithinTimeline(const RunSettings& run) {
  // The standard viewer's show ends with the credit line, unless --frames
  // stops it before; keys of one's own may end it anywhere up to the limit.
  const std::uint64_t limit = *frameLimit(run);
  const bool showsEnd = run.keys.empty() && wholeShowFrames() < limit;
  const std::uint64_t last = showsEnd ? wholeShowFrames() : limit;
  const std::string end =
      showsEnd ? "the show's end, " + frameText(last) + " at " + momentText(last) : frameLimitText(run);
  for (const auto& [option, frame] : {std::pair{kFromOption, run.fromFrame}, std::pair{kToOption, run.toFrame}}) {
    if (frame && *frame > last) throw OptionRefused(option, frameText(*frame) + " comes after " + end);
  }
}

}  // namespace velkor
