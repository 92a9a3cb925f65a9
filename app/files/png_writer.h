// Frames as PNG pictures, 8-bit RGB.
#pragma once

#include <filesystem>

#include "platform/frame.h"

namespace velkor {

// Writes `frame` to `path` whole or not at all; throws std::runtime_error.
void writePng(const Frame& frame, const std::filesystem::path& path);

}  // namespace velkor
