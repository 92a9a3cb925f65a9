// The frames a run handed over last, so that a step back shows one at once,
// as a player keeps the pictures it has just shown. The machine only plays
// the show again from there once it goes on. Most of a picture stays as it
// was from one frame to the next, so a frame held keeps only the rows that
// differ from the frame held before it, back to one that keeps them all;
// a frame asked for is put together again from those. The pixels go round
// one store of fixed size, the oldest frames making room for the newest;
// frames without pixels are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/picture/changed_rows.h"
#include "platform/vga/frame.h"

namespace velkor {

class HeldFrames {
 public:
  // Keeps `frame`'s picture, dropping any frames kept from its number on.
  void hold(const Frame& frame);
  // The frame kept of that number: its picture whole, with no rows said
  // to be unchanged. Valid until the next call.
  const Frame* find(std::uint64_t number);
  void dropFrom(std::uint64_t number);

 private:
  struct Held {
    Frame frame;                      // without pixels
    bool whole = false;               // keeps every row
    std::vector<std::uint16_t> rows;  // the rows it keeps, when not whole
    std::size_t at = 0;               // where its pixels start in the store, row after row
    std::size_t size = 0;
  };

  // Where `size` pixels go, the frames they were over dropped.
  std::size_t makeRoom(std::size_t size);
  void dropOldest();
  // Puts the picture of held_[index] together in `out`.
  void assemble(std::size_t index, std::vector<std::uint32_t>& out) const;

  std::unique_ptr<std::uint32_t[]> store_;  // pages taken from the system as they are first written
  std::size_t next_ = 0;                    // where the next frame's pixels go
  std::deque<Held> held_;
  // The pixels kept since the last whole frame: a frame is put together
  // from one whole frame and a bounded number of rows.
  std::size_t sinceWhole_ = 0;
  ChangedRows changedRows_;
  std::vector<std::uint16_t> changed_;  // the rows of the frame being held that changed
  std::vector<std::uint32_t> found_;
  Frame foundFrame_;
};

}  // namespace velkor
