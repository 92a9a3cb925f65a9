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
// The thread sleeps until the queue holds this many, so that it wakes once
// in many frames however fast each side is.
constexpr std::size_t kWakeAtBatches = kMaxBatches / 2;

}  // namespace

SoundThread::SoundThread(const std::filesystem::path& wav, OplEmulator emulator, unsigned sampleRate, SoundCard card,
                         std::unique_ptr<SoundLevel> level, OplPort& port, DotTime start)
    : synth_(emulator, sampleRate, card), wav_(wav, sampleRate, songWavInfo(), std::move(level)) {
  synth_.dropBefore(start);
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
  work_.notify_one();
  thread_.join();
}

void SoundThread::advanceTo(DotTime now) { hand({std::exchange(log_.writes, {}), now, false}); }

void SoundThread::finish(DotTime end) {
  hand({std::exchange(log_.writes, {}), end, true});
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return finished_ || failure_; });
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
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return batches_.size() < kMaxBatches || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    batches_.push_back(std::move(batch));
    wake = batches_.size() == kWakeAtBatches || batches_.back().finish;
  }
  if (wake) work_.notify_one();
}

bool SoundThread::worthWaking() const {
  return batches_.size() >= kWakeAtBatches || (!batches_.empty() && batches_.back().finish) || stopping_;
}

void SoundThread::run() {
  std::deque<Batch> taken;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return worthWaking(); });
      // A run that stops before it is finished removes its file.
      if (stopping_) return;
      taken.swap(batches_);
    }
    room_.notify_one();
    bool finished = false;
    try {
      for (Batch& batch : taken) {
        for (const OplWrite& write : batch.writes) {
          replay_.writeAddress(write.reg);
          replay_.writeData(write.value, write.time);
        }
        render(batch.until);
        if (batch.finish) {
          wav_.finish();
          finished = true;
        }
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    taken.clear();
    if (finished || failure_) {
      {
        const std::lock_guard lock(mutex_);
        finished_ = finished && !failure_;
      }
      room_.notify_one();
      if (failure_) return;
    }
  }
}

}  // namespace velkor
