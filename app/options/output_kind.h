// The table of outputs a run can make, one row per output: what the
// command line, --help, the manual page, the bash completion, the checks
// and the run all read of it. Each row brings the options of its own
// besides its target's and the checks of them, and makes its output from
// its own settings. The rows are listed where every output can be seen
// (app/output_table.cpp); a new output is one file pair and one
// row there.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/front_end/front_end.h"
#include "app/options/option_list.h"
#include "app/output/output.h"
#include "platform/opl_port.h"

namespace velkor {

// Every setting of a run, each room's in its own part.
struct ShowSettings;

// What an output's target may be.
enum class OutputTarget {
  RewoundFile,   // a file it goes back into to complete (a header filled in at the end)
  FileOrStream,  // a file, or a pipe or device it is written to in one go
  FrameFolder,   // a folder, which takes a file for each frame its settings pick
};

// The kinds of file an output can make, told by the name's extension in
// any case; none: any name.
struct OutputFileKinds {
  std::string_view what;  // "film": "makes a .mp4, .mkv or .webm film"
  std::span<const std::string_view> extensions;
};

struct OutputKind {
  std::string_view option;     // "--wav"
  std::string_view valueName;  // "FILE"
  std::string_view help;
  OptionGroup group;
  OutputTarget target;
  OutputFileKinds kinds;
  // Adds the options of its own, besides the target's (may be null).
  void (*addOptions)(OptionList& list, ShowSettings& settings);
  // Throws OptionRefused naming the first of its options that the run
  // would ignore or could not write whole (may be null).
  void (*check)(const GivenOptions& given, const ShowSettings& settings);
  // Creates the output at `target`, taking the AdLib card's writes at
  // `opl` (which outlives it) if it needs them. Throws std::runtime_error
  // (ShowError to name the option).
  std::unique_ptr<Output> (*make)(const std::filesystem::path& target, const ShowSettings& settings, OplPort& opl);
};

using OutputKinds = std::span<const OutputKind>;

// An output a run is to make, once it has its machine: its target, and how
// to make it for the AdLib card's port.
struct OutputOrder {
  std::filesystem::path target;
  std::function<std::unique_ptr<Output>(OplPort& opl)> make;
};

}  // namespace velkor
