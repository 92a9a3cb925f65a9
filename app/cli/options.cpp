#include "app/cli/options.h"

#include <CLI/CLI.hpp>

#include <stdexcept>

#include "app/cli/help_text.h"
#include "app/cli/mode_checks.h"
#include "app/cli/values/decimal.h"
#include "app/cli/values/file_kinds.h"
#include "app/files/output_checks.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace {

// An option one of our own parsers reads, once, as it is given: a value the
// parser refuses fails as CLI11's own checks do, naming the option.
template <typename Parse>
CLI::Option* addParsedOption(CLI::App& app, const std::string& name, Parse parse, const std::string& description) {
  return app.add_option_function<std::string>(
      name,
      [name, parse](const std::string& value) {
        try {
          parse(value);
        } catch (const std::invalid_argument& error) {
          throw CLI::ValidationError(name, error.what());
        }
      },
      description);
}

// The module is written in one go; a VGM or WAV of the song fills in its
// header at the end.
FileAccess exportAccess(const SoundOptions& options) {
  const bool stored = options.exportSong && songFileKindFor(*options.exportSong) == SongFileKind::D00;
  return stored ? FileAccess::Sequential : FileAccess::Rewound;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  CLI::App app("", "velkor");
  useHelpText(app);

  Options options;
  CLI::Option* headless =
      app.add_flag("--headless", options.headless,
                   "Run without window or sound device, as fast as the host allows. Without --keys a viewer watches"
                   " the song play once, presses the space bar and answers each question two seconds later, so"
                   " that the run holds the whole show once and ends")
          ->group(kHeadlessGroup);
  addWindowOptions(app, options.window, headless);
  app.add_option(
         "--frames", options.frames,
         withDefault("Stop after frame N, with a note on stderr",
                     "the show's end; with --keys " + std::to_string(kDefaultHeadlessFrames) + ", ten minutes of show"))
      ->type_name("N")
      ->transform(decimalIn(1, kLastFrame))
      ->group(kHeadlessGroup);
  app.add_option("--png", options.pngDirectory,
                 "Write the frames as DIR/frame-000001.png and on: 320x400 in graphics mode, 720x400 in text mode")
      ->type_name("DIR")
      ->group(kHeadlessGroup);
  addParsedOption(
      app, "--png-frames", [&options](const std::string& v) { options.pngFrames = FrameRanges::parse(v); },
      withDefault("Only write these frames to --png: A-B[,C-D...]", "all"))
      ->type_name("RANGES")
      ->group(kHeadlessGroup);
  addSoundOptions(app, options.sound);
  addRecordOptions(app, options.record);
  addParsedOption(
      app, "--keys", [&options](const std::string& v) { options.keys = parseKeyScript(v); },
      "Scripted keys, headless or in the window: FRAME:KEY items apart by commas, KEY being space, enter,"
      " escape, a-z or 0-9. The key goes down as that frame's picture starts and comes up " +
          std::to_string(kKeyHoldFrames) + " frames later")
      ->type_name("LIST")
      ->group(kGeneralGroup);
  app.set_help_flag("-h,--help", "Print this help and exit")->group(kGeneralGroup);
  app.set_version_flag("--version", std::string("velkor ") + VELKOR_VERSION, "Print the version and exit")
      ->group(kGeneralGroup);
  // One line naming the option, for people and scripts alike.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "velkor: " + printable(error.what()) + " (velkor --help lists the options)\n";
  });

  try {
    app.parse(argc, argv);
    refuseEmptyPaths(options);
    checkSoundOptions(app, options.sound);
    checkRecordOptions(app, options.record, options.headless);
    checkOptionsHaveEffect(app, options);
    checkOutputFiles(
        {{"--wav", &options.sound.wav, FileAccess::Rewound},
         {"--vgm", &options.sound.vgm, FileAccess::Rewound},
         {"--dro", &options.sound.dro, FileAccess::Rewound},
         {"--export-song", &options.sound.exportSong, exportAccess(options.sound)},
         {"--record", &options.record.file, FileAccess::Rewound}},
        {"--png", &options.pngDirectory, [&options](std::uint64_t frame) { return options.pngFrames.contains(frame); },
         lastHeadlessFrame(options)});
  } catch (const CLI::ParseError& error) {
    // --help and --version are "errors" that exit 0.
    const int status = app.exit(error);
    return {std::nullopt, status == 0 ? 0 : kExitUsage};
  }
  return {std::move(options), 0};
}

}  // namespace velkor
