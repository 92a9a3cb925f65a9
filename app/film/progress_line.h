// The line on stderr that says how far a recording has got: frames done,
// seconds of show and speed against real time. On a terminal it is rewritten
// in place a few times a second; into a file or pipe a line goes out every
// few seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace velkor {

class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* stream);
  ~ProgressLine();  // ends a line left open
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // After every frame; prints only when the last print is old enough.
  void update(std::uint64_t frames);
  // The final figures, whatever the time.
  void finish(std::uint64_t frames);

 private:
  using Clock = std::chrono::steady_clock;
  void print(std::uint64_t frames, Clock::time_point now);

  std::FILE* stream_;
  bool terminal_;
  bool lineOpen_ = false;
  Clock::time_point start_;
  Clock::time_point lastPrint_;
};

}  // namespace velkor
