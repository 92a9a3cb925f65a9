// The frames a run handed over last, kept whole, so that a step back shows
// one at once, as a player keeps the pictures it has just shown. The
// machine only plays the show again from there once it goes on. Bounded
// in bytes; frames without pixels are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/vga/frame.h"

namespace velkor {

class HeldFrames {
 public:
  // Keeps a copy of `frame`, dropping any kept from its number on.
  void hold(const Frame& frame);
  // The frame kept of that number: its picture whole, with no rows said
  // to be unchanged.
  const Frame* find(std::uint64_t number) const;
  void dropFrom(std::uint64_t number);

 private:
  struct Held {
    Frame frame;
    std::vector<std::uint32_t> pixels;
  };
  std::deque<Held> held_;
  std::size_t bytes_ = 0;
};

}  // namespace velkor
