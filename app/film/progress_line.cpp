/*
 * Prints a recording's progress, choosing pace and line ending by whether the stream is a
 * terminal. update() is throttled and finish() is not, but both go through print(), which restarts
 * the interval. print() also notes whether a line was left open, so that finish() or the
 * destructor ends it just once.
 */
#include "app/film/progress_line.h"

#include <unistd.h>

#include "platform/clock.h"
#include "platform/video_timing.h"

namespace velkor {

namespace {

constexpr std::chrono::milliseconds kTerminalInterval{250};
constexpr std::chrono::seconds kLogInterval{5};

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream)
    : stream_(stream), terminal_(::isatty(::fileno(stream)) != 0), start_(Clock::now()), lastPrint_(start_) {}

ProgressLine::~ProgressLine() {
  if (lineOpen_) std::fputc('\n', stream_);
}

void ProgressLine::update(std::uint64_t frames) {
  const Clock::time_point now = Clock::now();
  if (now - lastPrint_ >= (terminal_ ? Clock::duration(kTerminalInterval) : Clock::duration(kLogInterval))) {
    print(frames, now);
  }
}

void ProgressLine::finish(std::uint64_t frames) {
  print(frames, Clock::now());
  if (lineOpen_) std::fputc('\n', stream_);
  lineOpen_ = false;
}

void ProgressLine::print(std::uint64_t frames, Clock::time_point now) {
  lastPrint_ = now;
  // Depends on the frame count alone: 4205 frames of 359,200 dots at 25,175,000 dots a second are
  // 60.0 s, shown as 2.0x if they took 30 s.
  const double showSeconds =
      static_cast<double>(frames) * static_cast<double>(VideoTiming::kDotsPerFrame) / static_cast<double>(kDotClockHz);
  const double wallSeconds = std::chrono::duration<double>(now - start_).count();
  const double speed = wallSeconds > 0 ? showSeconds / wallSeconds : 0.0;
  std::fprintf(stream_, "%svelkor: recorded %llu frames, %.1f s of show, %.1fx real time%s", terminal_ ? "\r" : "",
               static_cast<unsigned long long>(frames), showSeconds, speed, terminal_ ? "\x1b[K" : "\n");
  // A terminal line has no newline yet, so without this it could sit in the stream's buffer.
  std::fflush(stream_);
  lineOpen_ = terminal_;
}

}  // namespace velkor
