// Sets of frame numbers given as "A-B[,C-D...]" (a single "A" is A-A).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velkor {

class FrameRanges {
 public:
  // Every frame.
  FrameRanges() = default;
  // Throws std::invalid_argument with a message naming the faulty item.
  static FrameRanges parse(std::string_view text);

  bool contains(std::uint64_t frame) const;
  // Whether any frame from `first` to `last` is in the set.
  bool anyWithin(std::uint64_t first, std::uint64_t last) const;

 private:
  struct Range {
    std::uint64_t first;
    std::uint64_t last;
  };
  std::vector<Range> ranges_;
  bool all_ = true;
};

}  // namespace velkor
