// The line on stderr that says how far a headless run has got: frames done
// of the run's total, speed against real time and the time left. On a
// terminal it appears once the run has taken two seconds and is rewritten
// in place a few times a second; when forced (--progress) it shows from the
// start, and into a file or pipe a line goes out every few seconds. With
// TERM unset or dumb it is rewritten with a carriage return and spaces only.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace velkor {

class ProgressLine {
 public:
  // `totalFrames`: the frame the run is expected to end with.
  ProgressLine(std::FILE* stream, std::uint64_t totalFrames, bool forced);
  ~ProgressLine();  // ends a line left open
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // After every frame; prints only when the line is due.
  void update(std::uint64_t frames);
  // The final figures, if the line has been shown at all.
  void finish(std::uint64_t frames);

 private:
  using Clock = std::chrono::steady_clock;
  void print(std::uint64_t frames, Clock::time_point now, bool final);

  std::FILE* stream_;
  std::uint64_t totalFrames_;
  bool terminal_;
  bool escapes_;  // the terminal clears a line's end on \x1b[K
  int lineLength_ = 0;
  bool shown_;  // forced, or has been printed once
  bool lineOpen_ = false;
  Clock::time_point start_;
  Clock::time_point lastPrint_;
};

}  // namespace velkor
