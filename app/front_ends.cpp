#include "app/front_ends.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/film/film_settings.h"
#include "app/headless/headless.h"
#include "app/output_table.h"
#include "app/run/scripted_viewer.h"
#include "app/show_settings.h"
#include "app/sound/sound_outputs.h"
#include "app/window/window.h"

namespace velkor {

namespace {

void addWindowRowOptions(OptionList& list, ShowSettings& settings) {
  // The look shapes a film made with --record too, headless or not.
  addPictureLookOptions(list, settings.look);
  addWindowOptions(list, settings.window);
}

// What only a headless run takes.
void checkWindowOptions(const GivenOptions& given, const ShowSettings& settings) {
  for (const std::string_view headlessOnly : {kFramesOption, kFrameFolderOption}) {
    if (given.given(headlessOnly)) throw OptionRefused(headlessOnly, "only a headless run takes it; add --headless");
  }
  if (settings.run.quiet) {
    throw OptionRefused(kQuietOption,
                        "leaves out the progress line and the note at the last frame of a headless run; a window"
                        " run has neither");
  }
  checkMoments(settings.run, wholeShowFrames());
  // A run that writes files holds the show straight from its start.
  for (const OutputKind& output : outputKinds()) {
    if (settings.run.fromFrame && given.target(output.option)) {
      throw OptionRefused(kFromOption, "cannot start the window later while it writes " + std::string(output.option) +
                                           ", which holds the show from its start");
    }
  }
}

std::unique_ptr<FrontEnd> makeWindow(const ShowSettings& settings) {
  return openWindow(settings.window, settings.look, {settings.run.fromFrame, settings.run.toFrame});
}

void addHeadlessOptions(OptionList& list, ShowSettings& settings) { addFrameLimitOption(list, settings.run); }

// What a run that stops at its last frame can hold; and nothing but a WAV
// or a film plays sound where nobody watches.
void checkHeadlessOptions(const GivenOptions& given, const ShowSettings& settings) {
  const RunSettings& run = settings.run;
  checkKeysWithinLimit(run);
  checkClipWithinTimeline(run);
  // The run stops after the clip's last frame, where --to gives one.
  const Clip clip = clipOf(run);
  const std::uint64_t lastFrame = clip.last.value_or(*frameLimit(run));
  const std::string limit =
      clip.last ? std::string(kToOption) + "'s frame " + std::to_string(lastFrame) : frameLimitText(run);
  const std::string kept =
      clip.first == 1 ? "before " + limit
                      : "from " + std::string(kFromOption) + "'s frame " + std::to_string(clip.first) + " to " + limit;
  checkFramesWithinLimit(given, settings.frameFolder, clip.first, lastFrame, kept);
  if (given.given(kOplOption) && !given.target(kWavOption) && !given.target(kFilmOption)) {
    throw OptionRefused(kOplOption,
                        "picks the emulator of --wav, --record and the window's sound; this headless run has none of"
                        " them");
  }
  checkSoundFilesFit(given, settings.sound, lastFrame, limit);
  if (settings.look.inspect && !given.target(kFilmOption) && !given.target(kFrameFolderOption)) {
    throw OptionRefused(kInspectOption,
                        "shows the inspector in a film or PNG frames; a headless run needs --record"
                        " or --png for it");
  }
}

std::unique_ptr<FrontEnd> makeHeadlessRun(const ShowSettings& settings) {
  // A run that ends with its clip stops where it was asked to, and says nothing of it.
  return makeHeadless(settings.run.quiet || settings.run.toFrame, settings.run.frames.has_value());
}

constexpr std::array kFrontEnds{
    FrontEndKind{"window", "", "", OptionGroup::Window, Viewer::Live, addWindowRowOptions, checkWindowOptions,
                 makeWindow},
    FrontEndKind{"headless", "--headless",
                 "Run without window or sound device, as fast as the host allows. Without --keys a viewer watches"
                 " the song play once, presses the space bar and answers each question two seconds later, so"
                 " that the run holds the whole show once and ends",
                 OptionGroup::Headless, Viewer::Scripted, addHeadlessOptions, checkHeadlessOptions, makeHeadlessRun},
};

}  // namespace

FrontEndKinds frontEndKinds() { return kFrontEnds; }

}  // namespace velkor
