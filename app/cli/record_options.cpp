#include "app/cli/record_options.h"

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/cli/help_text.h"
#include "app/cli/options.h"
#include "app/cli/values/decimal.h"
#include "app/cli/values/file_kinds.h"

namespace velkor {

namespace {

constexpr std::uint64_t kSmallestFilmSide = 16;
constexpr std::uint64_t kLargestFilmSide = 8192;

// WIDTHxHEIGHT, both even (4:2:0 colour has one pair for every 2 x 2 pixels);
// throws std::invalid_argument.
PictureSize parseFilmSize(std::string_view text) {
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) throw std::invalid_argument("\"" + std::string(text) + "\" is no WIDTHxHEIGHT");
  PictureSize size;
  for (auto [side, part] : {std::pair{&size.width, text.substr(0, by)}, std::pair{&size.height, text.substr(by + 1)}}) {
    *side =
        static_cast<int>(parseDecimalIn(part, kSmallestFilmSide, kLargestFilmSide, std::string(text), "WIDTHxHEIGHT"));
    if (*side % 2 != 0)
      throw std::invalid_argument(std::string(text) + ": " + std::string(part) +
                                  " is odd; 4:2:0 colour needs even sides");
  }
  return size;
}

}  // namespace

void addRecordOptions(CLI::App& app, RecordOptions& options) {
  app.add_option_function<std::string>(
         "--film-size", [&options](const std::string& text) { options.size = parseFilmSize(text); },
         withDefault("The film's picture, WIDTHxHEIGHT, each even, 16 to 8192: 1600x1200 makes every graphics pixel"
                     " 5x3 and every scan line 3 rows; 3200x2400, for video sites, keeps each pixel's 4:2:0 colour"
                     " its own; other sizes are scaled to the largest 4:3 that fits, the rest black",
                     "1600x1200"))
      ->type_name("SIZE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            try {
              parseFilmSize(text);
            } catch (const std::invalid_argument& error) {
              return error.what();
            }
            return {};
          },
          "", "SIZE"))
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

void checkRecordOptions(const CLI::App& app, const Options& all, bool headless) {
  const RecordOptions& options = all.record;
  const std::filesystem::path* film = all.output("--record");
  const std::optional<FilmKind> kind = film ? filmKindFor(*film) : std::nullopt;
  if (options.progress && !headless) {
    throw CLI::ValidationError("--progress", "is the progress line of a headless run; give --headless too");
  }
  if (options.lossless && !film) {
    throw CLI::ValidationError("--lossless", "is a kind of film; give --record FILE.mkv for it");
  }
  if (options.lossless && kind == FilmKind::WebM) {
    throw CLI::ValidationError("--lossless", "needs a .mkv or .mp4 film; WebM holds only lossy VP9 and Opus");
  }
  for (const char* shaping : {"--film-size", "--scaling", "--integer-scale", "--crt"}) {
    if (!film && app.get_option(shaping)->count() > 0 && (headless || std::string_view(shaping) == "--film-size")) {
      throw CLI::ValidationError(shaping, headless ? "shapes a film; a headless run needs --record for it"
                                                   : "sizes a film; give --record FILE for it");
    }
  }
}

}  // namespace velkor
