#include "app/run/progress_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/clock.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr std::chrono::seconds kQuietStart{2};
constexpr std::chrono::milliseconds kTerminalInterval{250};
constexpr std::chrono::seconds kLogInterval{5};

double showSeconds(std::uint64_t frames) {
  return static_cast<double>(frames) * static_cast<double>(VideoTiming::kDotsPerFrame) /
         static_cast<double>(kDotClockHz);
}

// A terminal whose kind is unknown, or dumb, may show an escape sequence as
// text.
bool takesEscapes() {
  const char* kind = std::getenv("TERM");
  return kind != nullptr && *kind != '\0' && std::strcmp(kind, "dumb") != 0;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, std::uint64_t totalFrames, bool forced)
    : stream_(stream),
      totalFrames_(totalFrames),
      terminal_(::isatty(::fileno(stream)) != 0),
      escapes_(takesEscapes()),
      shown_(forced),
      start_(Clock::now()),
      lastPrint_(start_) {}

ProgressLine::~ProgressLine() {
  if (lineOpen_) std::fputc('\n', stream_);
}

void ProgressLine::update(std::uint64_t frames) {
  const Clock::time_point now = Clock::now();
  if (!shown_) {
    // Unasked, only a run that takes a while on a terminal says how far it is.
    if (!terminal_ || now - start_ < kQuietStart) return;
    shown_ = true;
  } else if (now - lastPrint_ < (terminal_ ? Clock::duration(kTerminalInterval) : Clock::duration(kLogInterval))) {
    return;
  }
  print(frames, now, false);
}

void ProgressLine::finish(std::uint64_t frames) {
  if (!shown_) return;
  print(frames, Clock::now(), true);
  if (lineOpen_) std::fputc('\n', stream_);
  lineOpen_ = false;
}

void ProgressLine::print(std::uint64_t frames, Clock::time_point now, bool final) {
  lastPrint_ = now;
  const double wallSeconds = std::chrono::duration<double>(now - start_).count();
  const double framesPerSecond = wallSeconds > 0 ? static_cast<double>(frames) / wallSeconds : 0.0;
  const double speed = wallSeconds > 0 ? showSeconds(frames) / wallSeconds : 0.0;
  char line[160];
  if (final) {
    std::snprintf(line, sizeof line, "velkor: %llu frames, %.1f s of show in %.1f s, %.1fx real time",
                  static_cast<unsigned long long>(frames), showSeconds(frames), wallSeconds, speed);
  } else {
    const std::uint64_t left = totalFrames_ > frames ? totalFrames_ - frames : 0;
    const double secondsLeft = framesPerSecond > 0 ? static_cast<double>(left) / framesPerSecond : 0.0;
    std::snprintf(line, sizeof line, "velkor: frame %llu of %llu, %.1f s of show, %.1fx real time, %.0f s left",
                  static_cast<unsigned long long>(frames), static_cast<unsigned long long>(totalFrames_),
                  showSeconds(frames), speed, secondsLeft);
  }
  const int length = static_cast<int>(std::strlen(line));
  if (!terminal_) {
    std::fprintf(stream_, "%s\n", line);
  } else if (escapes_) {
    std::fprintf(stream_, "\r%s\x1b[K", line);
  } else {
    // A terminal that takes no escape sequences: spaces wipe what is left
    // of a longer line before.
    std::fprintf(stream_, "\r%s%*s", line, std::max(0, lineLength_ - length), "");
  }
  lineLength_ = length;
  std::fflush(stream_);
  lineOpen_ = terminal_;
}

}  // namespace velkor
