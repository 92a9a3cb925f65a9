#include "app/cli/options.h"

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/help_text.h"
#include "app/cli/mode_checks.h"
#include "app/cli/parser_messages.h"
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

FileAccess accessFor(OutputTarget target) {
  return target == OutputTarget::RewoundFile ? FileAccess::Rewound : FileAccess::Sequential;
}

// Each flag of a front end picks it, and excludes the others.
std::vector<CLI::Option*> addFrontEndFlags(CLI::App& app, FrontEndKinds frontEnds) {
  std::vector<CLI::Option*> flags;
  for (const FrontEndKind& kind : frontEnds) {
    if (kind.flag.empty()) continue;
    CLI::Option* flag = app.add_flag(std::string(kind.flag))->description(std::string(kind.help))->group(kind.group);
    for (CLI::Option* other : flags) flag->excludes(other);
    flags.push_back(flag);
  }
  return flags;
}

const FrontEndKind& chosenFrontEnd(const CLI::App& app, FrontEndKinds frontEnds) {
  const FrontEndKind* unflagged = nullptr;
  for (const FrontEndKind& kind : frontEnds) {
    if (kind.flag.empty()) {
      unflagged = &kind;
    } else if (app.get_option(std::string(kind.flag))->count() > 0) {
      return kind;
    }
  }
  return *unflagged;
}

void addOutputOptions(CLI::App& app, Options& options, OutputKinds outputs) {
  for (const OutputKind& kind : outputs) {
    const std::string option(kind.option);
    app.add_option_function<std::string>(
           option, [&options, option](const std::string& target) { options.outputs[option] = target; },
           std::string(kind.help))
        ->type_name(std::string(kind.valueName))
        ->group(kind.group);
  }
}

// Every output named, the song's export with them; the first frame folder
// given is the one the frames go to.
void checkOutputTargets(const Options& options, OutputKinds outputs) {
  std::vector<NamedOutput> files;
  FrameFolderOutput frames{};
  for (const OutputKind& kind : outputs) {
    const std::filesystem::path* target = options.output(kind.option);
    if (kind.target != OutputTarget::FrameFolder) {
      files.push_back({kind.option.data(), target, accessFor(kind.target)});
    } else if (target && !frames.folder) {
      frames = {kind.option.data(), target,
                [&options](std::uint64_t frame) { return options.pngFrames.contains(frame); },
                lastHeadlessFrame(options)};
    }
  }
  if (options.sound.exportSong)
    files.push_back({"--export-song", &*options.sound.exportSong, exportAccess(options.sound)});
  try {
    checkOutputFiles(files, frames);
  } catch (const OutputRefused& refused) {
    throw CLI::ValidationError(refused.option(), refused.what());
  }
}

}  // namespace

const std::filesystem::path* Options::output(std::string_view option) const {
  const auto found = outputs.find(option);
  return found == outputs.end() ? nullptr : &found->second;
}

void describeCommandLine(CLI::App& app, Options& options, const CommandLineTables& tables) {
  useHelpText(app);
  addWindowOptions(app, options.window, addFrontEndFlags(app, tables.frontEnds));
  app.add_option(
         "--frames", options.frames,
         withDefault("Stop after frame N, with a note on stderr",
                     "the show's end; with --keys " + std::to_string(kDefaultHeadlessFrames) + ", ten minutes of show"))
      ->type_name("N")
      ->transform(decimalIn(1, kLastFrame))
      ->group(kHeadlessGroup);
  addOutputOptions(app, options, tables.outputs);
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
  app.failure_message([outputs = tables.outputs](const CLI::App* parsed, const CLI::Error& error) {
    return "velkor: " + printable(parserMessage(*parsed, error, outputs)) + " (velkor --help lists the options)\n";
  });
}

ParsedCommandLine parseCommandLine(int argc, char** argv, const CommandLineTables& tables) {
  CLI::App app("", "velkor");
  Options options;
  describeCommandLine(app, options, tables);
  const FrontEndKind* frontEnd = nullptr;
  try {
    app.parse(argc, argv);
    frontEnd = &chosenFrontEnd(app, tables.frontEnds);
    refuseEmptyPaths(options, tables.outputs);
    checkSoundOptions(app, options);
    checkOutputKinds(options, tables.outputs);
    checkRecordOptions(app, options, frontEnd->viewer == Viewer::Scripted);
    checkOptionsHaveEffect(app, options, *frontEnd);
    checkOutputTargets(options, tables.outputs);
  } catch (const CLI::ParseError& error) {
    // --help and --version are "errors" that exit 0.
    const int status = app.exit(error);
    return {std::nullopt, nullptr, status == 0 ? 0 : kExitUsage};
  }
  return {std::move(options), frontEnd, 0};
}

}  // namespace velkor
