// Frames as PNG pictures, 8-bit RGB, each with the shape of its pixels on a
// VGA monitor's 4:3 screen in a pHYs chunk, so that viewers which honour it
// show the picture as the monitor did.
#pragma once

#include <filesystem>

#include "platform/vga/frame.h"

namespace velkor {

// Writes `frame` to `path` whole or not at all; throws std::runtime_error.
void writePng(const Frame& frame, const std::filesystem::path& path);

}  // namespace velkor
