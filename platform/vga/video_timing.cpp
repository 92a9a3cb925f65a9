#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr DotTime lineStart(DotTime frame, std::uint32_t line) {
  return frame + DotTime{line} * VideoTiming::kDotsPerLine;
}

}  // namespace

DotTime VideoTiming::firstMatchAtOrAfter(DotTime time, std::uint8_t mask, std::uint8_t wanted) {
  if ((statusAt(time) & mask) == wanted) return time;
  const DotTime frame = frameStart(time);
  const BeamPosition beam = beamAt(time);
  const DotTime nextFrame = frame + kDotsPerFrame;
  switch (mask) {
    case kDisplayDisabled:
      if (wanted) return lineStart(frame, beam.line) + kPictureDots;  // end of this line's picture
      if (beam.line + 1 < kPictureLines) return lineStart(frame, beam.line + 1);
      return nextFrame;
    case kVerticalRetrace:
      if (wanted) {
        return beam.line < kRetraceStartLine ? lineStart(frame, kRetraceStartLine)
                                             : lineStart(nextFrame, kRetraceStartLine);
      }
      return lineStart(frame, kRetraceStartLine + kRetraceLines);
    default:
      break;
  }
  // Any other combination: walk the frame line by line; a combination that
  // never occurs is searched for forever, as the polling loop would.
  for (DotTime t = lineStart(frame, beam.line);; t += kDotsPerLine / 2) {
    if (t > time && (statusAt(t) & mask) == wanted) return t;
  }
}

DotTime VideoTiming::firstMatchingRead(DotTime from, DotTime step, std::uint8_t mask, std::uint8_t wanted) {
  const DotTime match = firstMatchAtOrAfter(from, mask, wanted);
  DotTime read = from + (match - from + step - 1) / step * step;
  while ((statusAt(read) & mask) != wanted) read += step;
  return read;
}

}  // namespace velkor
