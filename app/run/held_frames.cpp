#include "app/run/held_frames.h"

#include <algorithm>

namespace velkor {

namespace {

// Some hundreds of frames of the show's pictures, a dozen where every row changes.
constexpr std::size_t kStorePixels = (std::size_t{8} << 20) / sizeof(std::uint32_t);
// A frame is put together from its whole frame and at most this many whole
// pictures' worth of changed rows: a fraction of a millisecond.
constexpr std::size_t kPicturesOfChanges = 4;

}  // namespace

std::size_t HeldFrames::makeRoom(std::size_t size) {
  if (!store_) store_.reset(new std::uint32_t[kStorePixels]);
  // The frames lie in the store oldest first from where the next one goes,
  // round to it: the oldest make room.
  if (next_ + size > kStorePixels) {
    while (!held_.empty() && held_.front().at >= next_) dropOldest();
    next_ = 0;
  }
  while (!held_.empty() && held_.front().at >= next_ && held_.front().at < next_ + size) dropOldest();
  const std::size_t at = next_;
  next_ += size;
  return at;
}

void HeldFrames::hold(const Frame& frame) {
  if (frame.pixels.empty() || frame.pixels.size() > kStorePixels) return;
  dropFrom(frame.number);
  const std::size_t width = frame.width;
  // Against the last frame held, which the comparison kept last.
  const std::span<const std::uint8_t> rowChanged = changedRows_.compare(frame);
  changed_.clear();
  for (int row = changedRows_.first(); row < changedRows_.end(); ++row) {
    if (rowChanged[static_cast<std::size_t>(row)]) changed_.push_back(static_cast<std::uint16_t>(row));
  }
  bool whole = held_.empty() || changedRows_.all() ||
               sinceWhole_ + changed_.size() * width > kPicturesOfChanges * frame.pixels.size();
  std::size_t size = whole ? frame.pixels.size() : changed_.size() * width;
  std::size_t at = makeRoom(size);
  if (!whole && held_.empty()) {
    // The room taken was that of the frames it is the changes of.
    whole = true;
    size = frame.pixels.size();
    at = makeRoom(size);
  }
  Held& held = held_.emplace_back();
  held.frame = frame;
  held.whole = whole;
  held.at = at;
  held.size = size;
  held.frame.pixels = {};
  held.frame.rowsChanged = {};
  held.frame.changedSince = 0;
  std::uint32_t* const kept = &store_[at];
  if (whole) {
    std::copy(frame.pixels.begin(), frame.pixels.end(), kept);
    sinceWhole_ = 0;
  } else {
    held.rows = changed_;
    for (std::size_t i = 0; i < changed_.size(); ++i) {
      std::copy_n(&frame.pixels[changed_[i] * width], width, kept + i * width);
    }
    sinceWhole_ += size;
  }
}

void HeldFrames::dropOldest() {
  // Those kept as its changes go with it.
  const auto nextWhole = std::find_if(held_.begin() + 1, held_.end(), [](const Held& held) { return held.whole; });
  held_.erase(held_.begin(), nextWhole);
}

void HeldFrames::assemble(std::size_t index, std::vector<std::uint32_t>& out) const {
  std::size_t whole = index;
  while (!held_[whole].whole) --whole;
  const Held& first = held_[whole];
  out.assign(&store_[first.at], &store_[first.at] + first.size);
  const std::size_t width = held_[index].frame.width;
  for (std::size_t i = whole + 1; i <= index; ++i) {
    const Held& held = held_[i];
    for (std::size_t r = 0; r < held.rows.size(); ++r) {
      std::copy_n(&store_[held.at + r * width], width, &out[held.rows[r] * width]);
    }
  }
}

const Frame* HeldFrames::find(std::uint64_t number) {
  const auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& held) { return held.frame.number == number; });
  if (it == held_.end()) return nullptr;
  assemble(static_cast<std::size_t>(it - held_.begin()), found_);
  foundFrame_ = it->frame;
  foundFrame_.pixels = found_;
  return &foundFrame_;
}

void HeldFrames::dropFrom(std::uint64_t number) {
  if (held_.empty() || held_.back().frame.number < number) return;
  while (!held_.empty() && held_.back().frame.number >= number) held_.pop_back();
  next_ = held_.empty() ? 0 : held_.back().at + held_.back().size;
  sinceWhole_ = 0;
  for (auto it = held_.rbegin(); it != held_.rend() && !it->whole; ++it) sinceWhole_ += it->size;
  // The frame compared last is gone: the next one is kept whole.
  changedRows_.forget();
}

}  // namespace velkor
