// One finished picture as the monitor showed it, handed to the front ends.
#pragma once

#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "platform/vga/dac.h"

namespace velkor {

// A palette entry changed through the DAC's data port: its blue byte
// arrived at `time`.
struct DacWrite {
  DotTime time = 0;
  std::uint8_t index = 0;
  DacColour colour;
  friend bool operator==(const DacWrite&, const DacWrite&) = default;
};

// A frame of either mode fills a 4:3 monitor: its size at scale 1 in square
// pixels.
inline constexpr std::uint32_t kMonitorWidth = 320;
inline constexpr std::uint32_t kMonitorHeight = 240;

struct Frame {
  std::uint64_t number = 0;               // 1 for the frame whose picture starts at time 0
  std::uint32_t width = 0;                // 320 in mode 13h (one row per scan line), 720 in text mode
  std::uint32_t height = 0;               // 400 scan lines
  std::span<const std::uint32_t> pixels;  // 0x00RRGGBB, row-major; empty when nobody wants the picture
  DotTime end = 0;                        // the machine's time as its last picture line ended
  // A flag per row: whether it differs from the picture of frame
  // `changedSince`, the last one built before it (the frames between came
  // without pixels). Empty where that is not known: the first picture, text
  // pictures and the first picture after one.
  std::span<const std::uint8_t> rowsChanged;
  std::uint64_t changedSince = 0;
  // What the adapter did in the frame's period, from the end of the last
  // frame's picture to the end of this one's, where it was asked to keep a
  // record of it (VgaAdapter::setRecorded); empty otherwise. The entries
  // written, in order; the times a mode set loaded a whole palette; the
  // 256 entries as the picture ended.
  std::span<const DacWrite> dacWrites = {};
  std::span<const DotTime> paletteLoads = {};
  std::span<const DacColour> palette = {};
  std::uint32_t statusReads = 0;  // reads of Input Status #1 in the frame's period, always counted
  std::uint8_t mode = 0;          // the video mode as the picture ended: 13h or 03h
};

}  // namespace velkor
