// The table of outputs a run can make, one row per output: what the
// command line, --help, the manual page, the bash completion, the checks
// and the run all read of it. The rows themselves are made where every
// output can be seen (app/outputs/output_table.cpp); a new output is one class
// and one row there.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "app/output/output.h"
#include "platform/opl_port.h"

namespace velkor {

struct Options;

// What an output's target may be.
enum class OutputTarget {
  RewoundFile,   // a file it goes back into to complete (a header filled in at the end)
  FileOrStream,  // a file, or a pipe or device it is written to in one go
  FrameFolder,   // a folder, which takes a file for each frame --png-frames picks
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
  const char* group;  // one of the groups of help_text.h
  OutputTarget target;
  OutputFileKinds kinds;
  // Creates the output at `target` for a run of `options`, taking the
  // AdLib card's writes at `opl` (which outlives it) if it needs them.
  // Throws std::runtime_error (ShowError to name the option).
  std::unique_ptr<Output> (*make)(const std::filesystem::path& target, const Options& options, OplPort& opl);
};

using OutputKinds = std::span<const OutputKind>;

}  // namespace velkor
