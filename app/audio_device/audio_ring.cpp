#include "app/audio_device/audio_ring.h"

#include <algorithm>

namespace velkor {

AudioRing::AudioRing(std::size_t capacityFrames) : samples_(2 * capacityFrames), capacity_(capacityFrames) {}

void AudioRing::push(std::span<const std::int16_t> samples) {
  std::size_t frames = samples.size() / 2;
  const std::size_t owed = static_cast<std::size_t>(std::min<std::uint64_t>(owed_, frames));
  owed_ -= owed;
  const std::size_t room = capacity_ - queued_;
  if (frames - owed > room) {
    dropped_ += frames - owed - room;
    frames = owed + room;
  }
  // In at most two pieces: up to the end of the ring, then from its start.
  for (std::size_t from = owed; from < frames;) {
    const std::size_t at = (readFrame_ + queued_) % capacity_;
    const std::size_t piece = std::min(frames - from, capacity_ - at);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(2 * from), 2 * piece,
                samples_.begin() + static_cast<std::ptrdiff_t>(2 * at));
    from += piece;
    queued_ += piece;
  }
}

void AudioRing::pull(std::span<std::int16_t> out) {
  const std::size_t wanted = out.size() / 2;
  const std::size_t served = std::min(wanted, queued_);
  for (std::size_t frame = 0; frame < served;) {
    const std::size_t piece = std::min(served - frame, capacity_ - readFrame_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(2 * readFrame_), 2 * piece,
                out.begin() + static_cast<std::ptrdiff_t>(2 * frame));
    frame += piece;
    readFrame_ = (readFrame_ + piece) % capacity_;
  }
  queued_ -= served;
  if (served < wanted) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * served), out.end(), std::int16_t{0});
    if (ended_) return;
    owed_ += wanted - served;
    ++underruns_;
  }
}

void AudioRing::trimTo(std::size_t frames) {
  if (queued_ <= frames) return;
  const std::size_t excess = queued_ - frames;
  readFrame_ = (readFrame_ + excess) % capacity_;
  queued_ = frames;
  dropped_ += excess;
}

void AudioRing::restart(std::size_t frames) {
  frames = std::min(frames, capacity_);
  std::fill(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(2 * frames), std::int16_t{0});
  readFrame_ = 0;
  queued_ = frames;
  owed_ = 0;
  ended_ = false;
}

}  // namespace velkor
