#include "app/cli/record_options.h"

#include <CLI/CLI.hpp>

#include "app/cli/help_text.h"
#include "app/cli/values/file_kinds.h"

namespace velkor {

void addRecordOptions(CLI::App& app, RecordOptions& options) {
  app.add_option("--record", options.file,
                 "Film the show into FILE at 70.086 frames per second, made by ffmpeg, at the size --scale gives,"
                 " as the extension asks: .mp4 or .mkv, H.264 video and AAC sound; .webm, VP9 and Opus. The film"
                 " keeps the credit line on screen three seconds after the program ends")
      ->type_name("FILE")
      ->group(kFilmGroup);
  app.add_flag("--lossless", options.lossless,
               "Make the film a lossless master of its picture and sound: FFV1 video and FLAC sound in .mkv, or"
               " RGB H.264 and ALAC in .mp4")
      ->group(kFilmGroup);
  CLI::Option* progress =
      app.add_flag("--progress", options.progress,
                   "Show the progress line (frames done, speed, time left) also on a run of less than two seconds"
                   " or when stderr is no terminal")
          ->group(kHeadlessGroup);
  app.add_flag("--quiet", options.quiet,
               "No progress line and no note when a run stops at its last frame; errors still show")
      ->excludes(progress)
      ->group(kHeadlessGroup);
}

void checkRecordOptions(const CLI::App& app, const RecordOptions& options, bool headless) {
  const std::optional<FilmKind> kind = options.file ? filmKindFor(*options.file) : std::nullopt;
  if (options.file && !kind) {
    throw CLI::ValidationError("--record", "makes a " + filmExtensions() + " film; " + whyOfNoKind(*options.file));
  }
  if (options.progress && !headless) {
    throw CLI::ValidationError("--progress", "is the progress line of a headless run; give --headless too");
  }
  if (options.lossless && !options.file) {
    throw CLI::ValidationError("--lossless", "is a kind of film; give --record FILE.mkv for it");
  }
  if (options.lossless && kind == FilmKind::WebM) {
    throw CLI::ValidationError("--lossless", "needs a .mkv or .mp4 film; WebM holds only lossy VP9 and Opus");
  }
  if (headless && !options.file && app.get_option("--scale")->count() > 0) {
    throw CLI::ValidationError("--scale", "sizes the window or a film; a headless run needs --record for it");
  }
}

}  // namespace velkor
