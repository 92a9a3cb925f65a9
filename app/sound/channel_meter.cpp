#include "app/sound/channel_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <adplug/nukedopl.h>
}

namespace velkor {

namespace {

// An operator at full level swings to about 4,084 either way; a channel's
// level is measured against that.
constexpr double kLoudest = 4096;

// The registers the chip has, in an order that leaves every channel keyed
// on or off only once all else is set: its key-on registers B0h..B8h last.
constexpr unsigned kFirstKeyOn = OplPort::kKeyOnBlock;
constexpr unsigned kLastKeyOn = OplPort::kKeyOnBlock + ChannelMeter::kChannels - 1;

// Half a second of frames; the states kept stay within the bytes here, the
// oldest going first.
constexpr std::uint64_t kKeepEveryFrames = 35;
constexpr std::size_t kMostBytesKept = std::size_t{8} << 20;

std::uint64_t sampleAt(DotTime time) { return ticksAt(time, kOplChipRate); }

}  // namespace

struct ChannelMeter::Chip {
  opl3_chip state;
};

ChannelMeter::ChannelMeter() : chip_(std::make_unique<Chip>()) {}

ChannelMeter::~ChannelMeter() = default;

void ChannelMeter::oplWrite(const OplWrite& write) {
  writes_.push_back(write);
  for (const std::uint64_t part : {std::uint64_t(write.time), std::uint64_t{write.reg}, std::uint64_t{write.value}}) {
    history_ = (history_ ^ part) * 1'099'511'628'211ULL;
  }
}

void ChannelMeter::frameEnded(std::uint64_t number, DotTime end) {
  historyAt_[number] = history_;
  if (end < kWarmUp) return;
  const DotTime from = end - kWarmUp;
  std::size_t folded = 0;
  while (folded < writes_.size() && writes_[folded].time < from) {
    registers_[writes_[folded].reg] = writes_[folded].value;
    ++folded;
  }
  writes_.erase(writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(folded));
  from_ = from;
  if (applied_ >= folded) {
    applied_ -= folded;
  } else {
    live_ = false;
  }
}

void ChannelMeter::startAgain() {
  registers_.fill(0);
  from_ = 0;
  writes_.clear();
  history_ = 0;
  historyAt_.clear();
  live_ = false;
}

std::size_t ChannelMeter::bytesKept() const {
  std::size_t bytes = 0;
  for (const auto& [number, kept] : kept_) bytes += kept.chip.size();
  return bytes;
}

void ChannelMeter::warmUp(DotTime start) {
  opl3_chip& chip = chip_->state;
  OPL3_Reset(&chip, kOplChipRate);
  for (unsigned reg = 1; reg < registers_.size(); ++reg) {
    if (reg < kFirstKeyOn || reg > kLastKeyOn) OPL3_WriteReg(&chip, static_cast<Bit16u>(reg), registers_[reg]);
  }
  for (unsigned reg = kFirstKeyOn; reg <= kLastKeyOn; ++reg) {
    OPL3_WriteReg(&chip, static_cast<Bit16u>(reg), registers_[reg]);
  }
  rendered_ = sampleAt(std::min(from_, start));
  applied_ = 0;
}

void ChannelMeter::resume(std::uint64_t number, DotTime start) {
  live_ = true;
  // The newest state kept before the frame that the writes kept still
  // reach, and whose course of writes is the one played now.
  for (auto kept = kept_.lower_bound(number); kept != kept_.begin();) {
    --kept;
    const std::uint64_t firstSample = sampleAt(from_);
    if (kept->second.rendered < firstSample) break;
    if (kept->second.rendered > sampleAt(start)) continue;
    const auto history = historyAt_.find(kept->first);
    if (history == historyAt_.end() || history->second != kept->second.history) continue;
    std::memcpy(&chip_->state, kept->second.chip.data(), sizeof chip_->state);
    rendered_ = kept->second.rendered;
    applied_ = 0;
    while (applied_ < writes_.size() && sampleAt(writes_[applied_].time) < rendered_) ++applied_;
    return;
  }
  warmUp(start);
}

void ChannelMeter::render(std::uint64_t untilSample, std::array<double, kChannels>* sums) {
  opl3_chip& chip = chip_->state;
  Bit16s out[2];
  while (rendered_ < untilSample) {
    const std::uint64_t next =
        applied_ < writes_.size() ? sampleAt(writes_[applied_].time) : std::numeric_limits<std::uint64_t>::max();
    if (next <= rendered_) {
      OPL3_WriteReg(&chip, writes_[applied_].reg, writes_[applied_].value);
      ++applied_;
      continue;
    }
    for (const std::uint64_t stop = std::min(untilSample, next); rendered_ < stop; ++rendered_) {
      OPL3_Generate(&chip, out);
      if (sums == nullptr) continue;
      for (unsigned c = 0; c < kChannels; ++c) {
        const opl3_channel& channel = chip.channel[c];
        const double sample = *channel.out[0] + *channel.out[1] + *channel.out[2] + *channel.out[3];
        (*sums)[c] += sample * sample;
      }
    }
  }
}

void ChannelMeter::keepIfDue(std::uint64_t number) {
  if (number % kKeepEveryFrames != 0) return;
  const auto history = historyAt_.find(number);
  if (history == historyAt_.end()) return;
  Kept kept{std::vector<std::byte>(sizeof chip_->state), rendered_, history->second};
  std::memcpy(kept.chip.data(), &chip_->state, sizeof chip_->state);
  kept_.insert_or_assign(number, std::move(kept));
  while (bytesKept() > kMostBytesKept) kept_.erase(kept_.begin());
}

std::array<float, ChannelMeter::kChannels> ChannelMeter::levels(std::uint64_t number, DotTime start, DotTime end) {
  const std::uint64_t first = sampleAt(start);
  const std::uint64_t last = sampleAt(end);
  if (!live_ || rendered_ > first) resume(number, start);
  render(first, nullptr);
  std::array<double, kChannels> sums{};
  render(last, &sums);
  keepIfDue(number);
  std::array<float, kChannels> levels{};
  if (last == first) return levels;
  for (unsigned c = 0; c < kChannels; ++c) {
    const double rms = std::sqrt(sums[c] / static_cast<double>(last - first));
    levels[c] = static_cast<float>(std::min(1.0, rms / kLoudest));
  }
  return levels;
}

}  // namespace velkor
