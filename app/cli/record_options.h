// The command-line options of a recording: the film's size, whether it is
// lossless, and whether to show the run's progress. How the picture is scaled into it comes from
// --scaling and --integer-scale, shared with the window.
#pragma once

#include "app/picture/picture_fit.h"

namespace CLI {
class App;
}

namespace velkor {

struct Options;

struct RecordOptions {
  PictureSize size{1600, 1200};  // every graphics pixel 5 x 3, every scan line 3 rows
  bool lossless = false;
  bool quiet = false;     // no progress line, no note at the frame limit
  bool progress = false;  // the progress line even where it would not show
};

void addRecordOptions(CLI::App& app, RecordOptions& options);
// After parsing: --lossless needs a film that can hold it, --progress a
// headless run, and in a headless run --film-size, --scaling and
// --integer-scale only shape a film, so they need --record. Fails with
// CLI::ValidationError.
void checkRecordOptions(const CLI::App& app, const Options& options, bool headless);

}  // namespace velkor
