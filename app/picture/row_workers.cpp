#include "app/picture/row_workers.h"

#include <algorithm>
#include <system_error>

namespace velkor {

namespace {

// More threads than this gain little on a picture of a few thousand rows.
constexpr unsigned kMostThreads = 8;
// Bands per thread: small enough that a thread held up by a busy host
// leaves its share to the others.
constexpr int kBandsPerThread = 4;

}  // namespace

RowWorkers::RowWorkers(unsigned threads) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // A host that cannot start another thread gets the rows drawn by
      // those it has, the calling one at least.
      break;
    }
  }
}

RowWorkers::~RowWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void RowWorkers::run(int count, const std::function<void(int, int)>& work) {
  if (count <= 0) return;
  if (threads_.empty()) {
    work(0, count);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    unfinished_ = count;
    band_ = std::max(1, count / (kBandsPerThread * static_cast<int>(threads_.size() + 1)));
    ++generation_;
  }
  started_.notify_all();
  takeBands();
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return unfinished_ == 0; });
  work_ = nullptr;
}

void RowWorkers::takeBands() {
  std::unique_lock lock(mutex_);
  while (work_ != nullptr && next_ < count_) {
    const int first = next_;
    const int end = std::min(count_, first + band_);
    next_ = end;
    const std::function<void(int, int)>& work = *work_;
    lock.unlock();
    work(first, end);
    lock.lock();
    unfinished_ -= end - first;
    if (unfinished_ == 0) finished_.notify_all();
  }
}

void RowWorkers::serve() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    lock.unlock();
    takeBands();
    lock.lock();
  }
}

}  // namespace velkor
