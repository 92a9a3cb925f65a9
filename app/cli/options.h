// The command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/front_end_kinds.h"
#include "app/cli/output_kinds.h"
#include "app/cli/record_options.h"
#include "app/cli/sound_options.h"
#include "app/cli/values/frame_ranges.h"
#include "app/cli/values/key_script.h"
#include "app/cli/window_options.h"

namespace CLI {
class App;
}

namespace velkor {

// A headless run without --frames stops after ten minutes of show.
inline constexpr std::uint64_t kDefaultHeadlessFrames = 42'052;

struct Options {
  std::vector<ScriptedKey> keys;
  std::optional<std::uint64_t> frames;
  // The target of each output given, by its option ("--wav").
  std::map<std::string, std::filesystem::path, std::less<>> outputs;
  FrameRanges pngFrames;
  SoundOptions sound;
  WindowOptions window;
  RecordOptions record;

  // The target given for the output of `option`, or null.
  const std::filesystem::path* output(std::string_view option) const;
};

// What the command line can ask for: the rows of both tables.
struct CommandLineTables {
  OutputKinds outputs;
  FrontEndKinds frontEnds;
};

struct ParsedCommandLine {
  std::optional<Options> options;  // empty: exit at once with exitCode
  const FrontEndKind* frontEnd = nullptr;
  int exitCode = 0;
};

// Every option, with its help, into `app`, to be parsed into `options`.
void describeCommandLine(CLI::App& app, Options& options, const CommandLineTables& tables);

// Parses the command line; prints help, the version or a clear error itself.
ParsedCommandLine parseCommandLine(int argc, char** argv, const CommandLineTables& tables);

}  // namespace velkor
