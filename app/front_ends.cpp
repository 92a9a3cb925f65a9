#include "app/front_ends.h"

#include <array>

#include "app/cli/help_text.h"
#include "app/cli/mode_checks.h"
#include "app/cli/options.h"
#include "app/headless/headless.h"
#include "app/window/window.h"

namespace velkor {

namespace {

std::unique_ptr<FrontEnd> makeWindow(const Options& options) { return openWindow(options.window); }

std::unique_ptr<FrontEnd> makeHeadlessRun(const Options& options) {
  return makeHeadless(options.record.quiet, options.frames.has_value());
}

constexpr std::array kFrontEnds{
    FrontEndKind{"window", "", "", kWindowGroup, Viewer::Live, checkWindowOptions, makeWindow},
    FrontEndKind{"headless", "--headless",
                 "Run without window or sound device, as fast as the host allows. Without --keys a viewer watches"
                 " the song play once, presses the space bar and answers each question two seconds later, so"
                 " that the run holds the whole show once and ends",
                 kHeadlessGroup, Viewer::Scripted, checkHeadlessOptions, makeHeadlessRun},
};

}  // namespace

FrontEndKinds frontEndKinds() { return kFrontEnds; }

}  // namespace velkor
