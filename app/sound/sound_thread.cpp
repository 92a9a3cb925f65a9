#include "app/sound/sound_thread.h"

#include <utility>

#include "app/files/temporary_files.h"

namespace velkor {

namespace {

// Frames handed over but not yet rendered, at most: a few seconds of show,
// which keeps both threads busy without letting the model run far ahead.
constexpr std::size_t kMaxBatches = 256;

}  // namespace

SoundThread::SoundThread(const SoundOptions& options, OplPort& port) : outputs_(options, replay_) {
  port.addListener(&log_);
  // The run's signals go to the main thread, which handles them.
  const RunSignalsHeld held;
  thread_ = std::thread([this] { run(); });
}

SoundThread::~SoundThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SoundThread::advanceTo(DotTime now) { hand({std::exchange(log_.writes, {}), now, false}); }

void SoundThread::finish(DotTime end) {
  hand({std::exchange(log_.writes, {}), end, true});
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return finished_ || failure_; });
  if (failure_) std::rethrow_exception(failure_);
}

void SoundThread::publish() {
  // The thread is done with the files once they are finished.
  outputs_.publish();
}

void SoundThread::hand(Batch batch) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return batches_.size() < kMaxBatches || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    batches_.push_back(std::move(batch));
  }
  changed_.notify_all();
}

void SoundThread::run() {
  while (true) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !batches_.empty() || stopping_; });
      if (batches_.empty()) return;
      batch = std::move(batches_.front());
      batches_.pop_front();
    }
    changed_.notify_all();
    try {
      for (const OplWrite& write : batch.writes) {
        replay_.writeAddress(write.reg);
        replay_.writeData(write.value, write.time);
      }
      if (batch.finish) {
        outputs_.finish(batch.until);
      } else {
        outputs_.advanceTo(batch.until);
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    if (batch.finish || failure_) {
      {
        const std::lock_guard lock(mutex_);
        finished_ = batch.finish && !failure_;
      }
      changed_.notify_all();
      if (failure_) return;
    }
  }
}

}  // namespace velkor
