#include "app/cli/options.h"

#include <CLI/CLI.hpp>

#include <stdexcept>

#include "app/files/output_checks.h"

namespace velkor {

namespace {

constexpr const char* kDescription =
    "velkor - quality at its best. The 1998 invitation intro for \"dramvik vs. murn - the event\",\n"
    "running on a model of the VGA PC it was written for.\n"
    "\n"
    "With no options it opens a window and plays the show with sound. Press the space bar\n"
    "to end the show, then any key for each answer of the closing dialogue. In the window,\n"
    "F11 or Alt+Enter toggles fullscreen, F12 saves the frame on screen as a PNG in the\n"
    "current directory, and closing the window ends the program.\n"
    "\n"
    "Headless runs (--headless) need no display and no sound device and go as fast as the\n"
    "host allows. Frames are counted from 1, at 70.086 per second. A headless run ends when\n"
    "the program ends, after the frame given by --frames, or otherwise after frame 42052\n"
    "(ten minutes of show). For example:\n"
    "  velkor --headless --keys 700:space,800:enter,900:enter,1000:enter --png frames\n";

// CLI11 validator text for a check done by our own parsers.
template <typename Parse>
CLI::Validator parsedBy(Parse parse, std::string name) {
  return CLI::Validator(
      [parse](std::string& value) -> std::string {
        try {
          parse(value);
        } catch (const std::invalid_argument& error) {
          return error.what();
        }
        return {};
      },
      "", std::move(name));
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  CLI::App app(kDescription, "velkor");
  app.set_version_flag("--version", std::string("velkor ") + VELKOR_VERSION);
  app.get_formatter()->column_width(30);

  Options options;
  std::string keys;
  std::string pngFrames;
  CLI::Option* headless =
      app.add_flag("--headless", options.headless, "Run without window or sound device, as fast as possible");
  app.add_option("--keys", keys,
                 "Scripted keys: comma-separated FRAME:KEY items; KEY is space, enter, escape, a-z or 0-9."
                 " The key goes down as that frame's picture starts and comes up 6 frames later")
      ->type_name("LIST")
      ->check(parsedBy([](const std::string& v) { parseKeyScript(v); }, "KEYS"));
  app.add_option("--frames", options.frames, "Stop after frame N (exit code 0, a note on stderr)")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 40));
  app.add_option("--png", options.pngDirectory,
                 "Write frames as DIR/frame-000001.png ... (320x400 in graphics mode, 720x400 in text mode)")
      ->type_name("DIR");
  app.add_option("--png-frames", pngFrames, "Only write these frames to --png: A-B[,C-D...]")
      ->type_name("RANGES")
      ->check(parsedBy([](const std::string& v) { FrameRanges::parse(v); }, "RANGES"));

  addSoundOptions(app, options.sound);
  addWindowOptions(app, options.window, headless);
  addRecordOptions(app, options.record);
  // One line naming the option, for people and scripts alike.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string("velkor: ") + error.what() + " (velkor --help lists the options)\n";
  });

  try {
    app.parse(argc, argv);
    checkSoundOptions(options.sound);
    checkRecordOptions(app, options.record, options.headless);
    checkOutputFiles({{"--wav", &options.sound.wav},
                      {"--vgm", &options.sound.vgm},
                      {"--dro", &options.sound.dro},
                      {"--export-song", &options.sound.exportSong},
                      {"--record", &options.record.file}});
  } catch (const CLI::ParseError& error) {
    return {std::nullopt, app.exit(error)};
  }
  if (!keys.empty()) options.keys = parseKeyScript(keys);
  if (!pngFrames.empty()) options.pngFrames = FrameRanges::parse(pngFrames);
  return {std::move(options), 0};
}

}  // namespace velkor
