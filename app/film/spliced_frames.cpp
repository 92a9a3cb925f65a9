#include "app/film/spliced_frames.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velkor {

namespace {

// The size of the huge pages the buffers are asked for in: those of x86-64.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t pageBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::size_t pipePages(int pipe) {
  const int capacity = ::fcntl(pipe, F_GETPIPE_SZ);
  if (capacity <= 0) throw std::runtime_error(std::string("cannot size the pipe to ffmpeg: ") + std::strerror(errno));
  return (static_cast<std::size_t>(capacity) + pageBytes() - 1) / pageBytes();
}

}  // namespace

SplicedFrames::SplicedFrames(int pipe, std::size_t frameBytes) : pipe_(pipe) {
  const std::size_t page = pageBytes();
  const std::size_t framePages = (frameBytes + page - 1) / page;
  bufferBytes_ = framePages * page;
  // Every buffer but the one being written back in the pipe's reach at most.
  bufferCount_ = (pipePages(pipe) + framePages - 1) / framePages + 1;
  // Whole huge pages, from a boundary of one: the slack around them is given back.
  mappedBytes_ = (bufferBytes_ * bufferCount_ + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* memory =
      ::mmap(nullptr, mappedBytes_ + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    throw std::runtime_error(std::string("cannot hold the film's frames: ") + std::strerror(errno));
  auto* const start = static_cast<std::uint8_t*>(memory);
  const std::size_t lead = (kHugePageBytes - reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
  if (lead > 0) ::munmap(start, lead);
  ::munmap(start + lead + mappedBytes_, kHugePageBytes - lead);
  memory_ = start + lead;
  ::madvise(memory_, mappedBytes_, MADV_HUGEPAGE);
}

SplicedFrames::~SplicedFrames() { ::munmap(memory_, mappedBytes_); }

std::span<std::uint8_t> SplicedFrames::next(std::size_t bytes) {
  if (bytes > bufferBytes_) throw std::logic_error("a film frame larger than its buffer");
  std::uint8_t* buffer = memory_ + next_ * bufferBytes_;
  next_ = (next_ + 1) % bufferCount_;
  return {buffer, bytes};
}

ssize_t SplicedFrames::splice(std::span<const std::uint8_t> pending) const {
  // iovec has no const form; the cast is only for its type, as the pipe's reader does not write to
  // these pages.
  iovec piece{const_cast<std::uint8_t*>(pending.data()), pending.size()};
  return ::vmsplice(pipe_, &piece, 1, SPLICE_F_NONBLOCK);
}

}  // namespace velkor
