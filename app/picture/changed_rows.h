// Which rows of a frame differ from the frame before: most of the picture
// stays as it was from one frame to the next, so front ends and outputs
// redraw, convert or send only the rows that changed. Keeps a copy of the
// last frame to compare with; a frame of another size, or the first, counts
// as changed throughout. A frame that comes with its changed rows against
// the last one compared, as the adapter's do, is taken at its word: no row
// is compared or copied, and the kept copy of those that changed is out of
// date until a frame without such an account comes, for which they count as
// changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/vga/frame.h"

namespace velkor {

// Whether two rows of `width` pixels differ.
bool rowsDiffer(const std::uint32_t* a, const std::uint32_t* b, std::size_t width);

class ChangedRows {
 public:
  // Compares `frame` with the last one and keeps it for the next. Returns a
  // flag per row, valid until the next call.
  std::span<const std::uint8_t> compare(const Frame& frame);
  // The next frame counts as changed throughout.
  void forget() { previous_.clear(); }

  // Of the last comparison: whether every row changed, and the rows
  // [first, end) that hold all the changed ones (first == end: none).
  bool all() const { return all_; }
  int first() const { return first_; }
  int end() const { return end_; }

 private:
  std::vector<std::uint32_t> previous_;
  std::vector<std::uint8_t> outdated_;  // rows of previous_ that a frame's account passed over
  std::uint32_t width_ = 0;
  // The last frame compared: its number and where its pixels were.
  std::uint64_t number_ = 0;
  const std::uint32_t* pixels_ = nullptr;
  std::vector<std::uint8_t> changed_;
  bool all_ = true;
  int first_ = 0;
  int end_ = 0;
};

}  // namespace velkor
