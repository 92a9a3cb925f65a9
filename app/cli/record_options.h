// The command-line options of a recording: the film to make and whether to
// show its progress. The film's size comes from --scale, shared with the
// window.
#pragma once

#include <filesystem>
#include <optional>

namespace CLI {
class App;
}

namespace velkor {

struct RecordOptions {
  std::optional<std::filesystem::path> file;  // .mp4, .mkv or .webm
  bool lossless = false;
  bool quiet = false;     // no progress line, no note at the frame limit
  bool progress = false;  // the progress line even where it would not show
};

void addRecordOptions(CLI::App& app, RecordOptions& options);
// After parsing: the film's name must say a kind of film, --lossless needs
// a film that can hold it, --progress a headless run, and in a headless run
// --scale only sizes a film, so it needs --record. Fails with
// CLI::ValidationError.
void checkRecordOptions(const CLI::App& app, const RecordOptions& options, bool headless);

}  // namespace velkor
