#include "app/sound/sound_thread.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/files/temporary_files.h"
#include "app/sound/song_credits.h"

namespace velkor {

namespace {

// Frames handed over but not yet rendered, at most: a few seconds of show,
// which keeps both threads busy without letting the model run far ahead.
constexpr std::size_t kMaxBatches = 256;

}  // namespace

SoundThread::SoundThread(const std::filesystem::path& wav, OplEmulator emulator, unsigned sampleRate, OplPort& port)
    : synth_(emulator, sampleRate), wav_(wav, sampleRate, songWavInfo()) {
  replay_.addListener(&synth_);
  // The run's signals go to the main thread, which handles them.
  const RunSignalsHeld held;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    throw std::runtime_error("cannot start the thread that writes the sound files: " + error.code().message());
  }
  port.addListener(&log_);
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
  // The thread is done with the file once it is finished.
  wav_.publish();
}

void SoundThread::render(DotTime until) {
  samples_.clear();
  synth_.renderUntil(until, samples_);
  wav_.append(samples_);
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
      render(batch.until);
      if (batch.finish) wav_.finish();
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
