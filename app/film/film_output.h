// The film --record makes, as an output of the run.
#pragma once

#include <filesystem>
#include <memory>

#include "app/cli/options.h"
#include "app/output/output.h"
#include "platform/opl_port.h"

namespace velkor {

// Starts ffmpeg on the film; throws ShowError naming --record if it cannot.
std::unique_ptr<Output> makeFilmOutput(const std::filesystem::path& target, const Options& options, OplPort& opl);

}  // namespace velkor
