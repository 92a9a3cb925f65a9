// Frames handed to a pipe by reference (vmsplice) instead of being copied into
// it: the reader takes the pages straight from our memory. At film sizes this
// more than triples what a pipe carries, since the kernel neither copies each
// frame nor allocates a page of its own for every 4 KiB of it. The buffers
// are asked for in huge pages, which the kernel finds for a splice in a
// fraction of the time it takes to walk 4 KiB ones.
//
// A page in the pipe stays ours, so a frame's buffer may not be written again
// while the reader can still meet any of its pages. The pipe holds only so many
// pages: once frames of that many pages have followed a buffer into the pipe,
// the reader has taken all of it. The ring has one buffer more than that needs.
// Not modelled: a reader that passes the pages on (tee, splice) keeps them
// after reading; ffmpeg reads them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace velkor {

class SplicedFrames {
 public:
  // Buffers for frames of up to `frameBytes` bytes written to `pipe`, whose
  // capacity is read from it. Throws std::runtime_error if the memory cannot
  // be had.
  SplicedFrames(int pipe, std::size_t frameBytes);
  ~SplicedFrames();
  SplicedFrames(const SplicedFrames&) = delete;
  SplicedFrames& operator=(const SplicedFrames&) = delete;

  // The next buffer, `bytes` long, for a frame to be written into and then
  // spliced whole before the next call.
  std::span<std::uint8_t> next(std::size_t bytes);
  // Splices as much of `pending` (the rest of the buffer last held) as the
  // pipe takes now, without blocking. Returns the bytes taken, or -1 with
  // errno set.
  ssize_t splice(std::span<const std::uint8_t> pending) const;

 private:
  int pipe_;
  std::size_t bufferBytes_;  // a frame rounded up to whole pages
  std::size_t bufferCount_;
  std::size_t next_ = 0;
  std::size_t mappedBytes_ = 0;
  std::uint8_t* memory_ = nullptr;
};

}  // namespace velkor
