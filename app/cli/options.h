// The command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/record_options.h"
#include "app/cli/sound_options.h"
#include "app/cli/values/frame_ranges.h"
#include "app/cli/values/key_script.h"
#include "app/cli/window_options.h"

namespace velkor {

// A headless run without --frames stops after ten minutes of show.
inline constexpr std::uint64_t kDefaultHeadlessFrames = 42'052;

struct Options {
  bool headless = false;
  std::vector<ScriptedKey> keys;
  std::optional<std::uint64_t> frames;
  std::optional<std::filesystem::path> pngDirectory;
  FrameRanges pngFrames;
  SoundOptions sound;
  WindowOptions window;
  RecordOptions record;
};

struct ParsedCommandLine {
  std::optional<Options> options;  // empty: exit at once with exitCode
  int exitCode = 0;
};

// Parses the command line; prints help, the version or a clear error itself.
ParsedCommandLine parseCommandLine(int argc, char** argv);

}  // namespace velkor
