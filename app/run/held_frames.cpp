#include "app/run/held_frames.h"

#include <algorithm>

#include "app/picture/changed_rows.h"

namespace velkor {

namespace {

// Some hundreds of frames of the show's pictures, a dozen where every row changes.
constexpr std::size_t kStorePixels = (std::size_t{8} << 20) / sizeof(std::uint32_t);
// A frame is put together from its whole frame and at most this many whole
// pictures' worth of changed rows: a fraction of a millisecond.
constexpr std::size_t kPicturesOfChanges = 4;

}  // namespace

bool HeldFrames::noteChangedRows(const Frame& frame, bool& told) {
  told = false;
  if (held_.empty() || held_.back().frame.width != frame.width || held_.back().frame.height != frame.height) return false;
  // The adapter's own account holds where the frame was drawn over the last one held.
  told = frame.rowsChanged.size() == frame.height && frame.changedSince == held_.back().frame.number;
  if (!told && !latestKnown_) return false;
  changed_.clear();
  const std::size_t width = frame.width;
  for (std::size_t row = 0; row < frame.height; ++row) {
    const std::size_t at = row * width;
    const bool changed = told ? frame.rowsChanged[row] != 0 : rowsDiffer(&latest_[at], &frame.pixels[at], width);
    if (changed) changed_.push_back(static_cast<std::uint16_t>(row));
  }
  return true;
}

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
  bool told = false;
  bool whole = !noteChangedRows(frame, told) ||
               sinceWhole_ + changed_.size() * width > kPicturesOfChanges * frame.pixels.size();
  std::size_t size = whole ? frame.pixels.size() : changed_.size() * width;
  std::size_t at = makeRoom(size);
  if (!whole && held_.empty()) {
    // The room taken was that of the frames it is the changes of.
    whole = true;
    size = frame.pixels.size();
    at = makeRoom(size);
  }
  Held& held = held_.emplace_back(Held{.frame = frame, .whole = whole, .at = at, .size = size});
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
  // Only a frame with no account of its rows needs the last one whole to be compared with.
  latestKnown_ = !told;
  if (told) return;
  if (whole) {
    latest_.assign(frame.pixels.begin(), frame.pixels.end());
  } else {
    for (const std::uint16_t row : changed_) std::copy_n(&frame.pixels[row * width], width, &latest_[row * width]);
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
  const auto index = static_cast<std::size_t>(it - held_.begin());
  if (index + 1 == held_.size() && latestKnown_) {
    found_ = latest_;
  } else {
    assemble(index, found_);
  }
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
  // The next frame is compared with the last one still held.
  latestKnown_ = !held_.empty();
  if (latestKnown_) assemble(held_.size() - 1, latest_);
}

}  // namespace velkor
