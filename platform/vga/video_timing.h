// Scan-line timing of the VGA in its 70 Hz modes (13h and 03h): a 25.175 MHz
// dot clock, 800 dots per scan line of which the first 640 are picture, 449
// lines per frame of which the first 400 are picture, a two-line vertical
// retrace 12 lines after the picture. Time 0 is the first picture dot of a
// frame. Only the two status bits that programs poll are modelled; the CRTC
// registers that would reprogram this timing are not.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace velkor {

struct BeamPosition {
  std::uint32_t line;  // 0..448, picture lines 0..399
  std::uint32_t dot;   // 0..799, picture dots 0..639
};

class VideoTiming {
 public:
  static constexpr std::uint32_t kDotsPerLine = 800;
  static constexpr std::uint32_t kPictureDots = 640;
  static constexpr std::uint32_t kLinesPerFrame = 449;
  static constexpr DotTime kDotsPerFrame = DotTime{kDotsPerLine} * kLinesPerFrame;
  static constexpr std::uint32_t kPictureLines = 400;
  static constexpr std::uint32_t kRetraceStartLine = 412;
  static constexpr std::uint32_t kRetraceLines = 2;

  // Input Status #1 (port 3DAh) bits.
  static constexpr std::uint8_t kDisplayDisabled = 0x01;
  static constexpr std::uint8_t kVerticalRetrace = 0x08;

  static constexpr DotTime frameStart(DotTime time) { return time - time % kDotsPerFrame; }

  static constexpr BeamPosition beamAt(DotTime time) {
    const auto inFrame = static_cast<std::uint32_t>(time % kDotsPerFrame);
    return {inFrame / kDotsPerLine, inFrame % kDotsPerLine};
  }

  static constexpr std::uint8_t statusAt(DotTime time) {
    const BeamPosition beam = beamAt(time);
    std::uint8_t status = 0;
    if (beam.line >= kPictureLines || beam.dot >= kPictureDots) status |= kDisplayDisabled;
    if (beam.line >= kRetraceStartLine && beam.line < kRetraceStartLine + kRetraceLines) {
      status |= kVerticalRetrace;
    }
    return status;
  }

  // The time of the first of the reads at from, from + step, from + 2 step ...
  // whose status has (status & mask) == wanted: what a polling loop on 3DAh
  // would see, found without making every read.
  static DotTime firstMatchingRead(DotTime from, DotTime step, std::uint8_t mask, std::uint8_t wanted);

 private:
  static DotTime firstMatchAtOrAfter(DotTime time, std::uint8_t mask, std::uint8_t wanted);
};

}  // namespace velkor
