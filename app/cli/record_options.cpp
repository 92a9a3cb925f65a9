#include "app/cli/record_options.h"

#include <CLI/CLI.hpp>

#include "app/cli/help_text.h"

namespace velkor {

void addRecordOptions(CLI::App& app, RecordOptions& options) {
  app.add_option("--record", options.file,
                 "Film the show into FILE: an MP4 of H.264 video and AAC sound at 70.086 frames per second, made by"
                 " ffmpeg, at the size --scale gives. Without --keys a headless recording watches one pass of the"
                 " song, presses space and answers each question two seconds later, so that the film holds the"
                 " whole show")
      ->type_name("FILE")
      ->group(kFilmGroup);
  app.add_flag("--quiet", options.quiet,
               "No progress line while recording and no note when a headless run stops at its last frame;"
               " errors still show")
      ->group(kHeadlessGroup);
}

void checkRecordOptions(const CLI::App& app, const RecordOptions& options, bool headless) {
  if (headless && !options.file && app.get_option("--scale")->count() > 0) {
    throw CLI::ValidationError("--scale", "sizes the window or a film; a headless run needs --record for it");
  }
}

}  // namespace velkor
