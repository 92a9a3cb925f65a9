// What the benchmarks hand the machine its frames and register writes to:
// a host that drops the frames, one that keeps copies of the newest, and a
// log of the synthesiser's writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/machine.h"

namespace velkor {

class DiscardingHost : public MachineHost {
 public:
  void frameDone(const Frame&) override {}
};

// A frame with its own copy of the pixels.
struct KeptFrame {
  std::uint64_t number = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;

  Frame frame() const { return {number, width, height, pixels, 0, {}, 0}; }
};

// Keeps the newest `count` frames, oldest first.
class KeepingHost : public MachineHost {
 public:
  explicit KeepingHost(std::size_t count) : count_(count) {}

  void frameDone(const Frame& frame) override {
    frames.push_back({frame.number, frame.width, frame.height, {frame.pixels.begin(), frame.pixels.end()}});
    if (frames.size() > count_) frames.pop_front();
  }

  std::deque<KeptFrame> frames;

 private:
  std::size_t count_;
};

class WriteLog : public OplListener {
 public:
  void oplWrite(const OplWrite& write) override { writes.push_back(write); }
  std::vector<OplWrite> writes;
};

}  // namespace velkor
