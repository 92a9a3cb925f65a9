#include "app/audio_device/audio_ring.h"

#include <algorithm>

namespace velkor {

AudioRing::AudioRing(std::size_t capacityFrames) : samples_(2 * capacityFrames), capacity_(capacityFrames) {}

void AudioRing::push(std::span<const std::int16_t> samples) {
  std::size_t frames = samples.size() / 2;
  const std::size_t owed = static_cast<std::size_t>(std::min<std::uint64_t>(owed_, frames));
  owed_ -= owed;
  std::size_t from = owed;
  const std::size_t room = capacity_ - queued_;
  if (frames - from > room) {
    dropped_ += frames - from - room;
    frames = from + room;
  }
  for (; from < frames; ++from) {
    const std::size_t at = (readFrame_ + queued_) % capacity_;
    samples_[2 * at] = samples[2 * from];
    samples_[2 * at + 1] = samples[2 * from + 1];
    ++queued_;
  }
}

void AudioRing::pull(std::span<std::int16_t> out) {
  const std::size_t wanted = out.size() / 2;
  const std::size_t served = std::min(wanted, queued_);
  for (std::size_t frame = 0; frame < served; ++frame) {
    out[2 * frame] = samples_[2 * readFrame_];
    out[2 * frame + 1] = samples_[2 * readFrame_ + 1];
    readFrame_ = (readFrame_ + 1) % capacity_;
  }
  queued_ -= served;
  if (served < wanted) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * served), out.end(), std::int16_t{0});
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
}

}  // namespace velkor
