#include "app/sound/channel_meter.h"

#include <algorithm>
#include <cmath>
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
constexpr std::uint8_t kFirstKeyOn = 0xB0;
constexpr std::uint8_t kLastKeyOn = 0xB8;

std::uint64_t sampleAt(DotTime time) { return ticksAt(time, kOplChipRate); }

}  // namespace

struct ChannelMeter::Chip {
  opl3_chip state;
};

ChannelMeter::ChannelMeter() : chip_(std::make_unique<Chip>()) {}

ChannelMeter::~ChannelMeter() = default;

void ChannelMeter::oplWrite(const OplWrite& write) { writes_.push_back(write); }

void ChannelMeter::forgetBefore(DotTime now) {
  if (now < kWarmUp) return;
  const DotTime from = now - kWarmUp;
  std::size_t folded = 0;
  while (folded < writes_.size() && writes_[folded].time < from) {
    registers_[writes_[folded].reg] = writes_[folded].value;
    ++folded;
  }
  writes_.erase(writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(folded));
  kept_ = from;
  if (applied_ >= folded) {
    applied_ -= folded;
  } else {
    live_ = false;
  }
}

void ChannelMeter::startAgain() {
  registers_.fill(0);
  kept_ = 0;
  writes_.clear();
  live_ = false;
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
  live_ = true;
  rendered_ = sampleAt(std::min(kept_, start));
  applied_ = 0;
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

std::array<float, ChannelMeter::kChannels> ChannelMeter::levels(DotTime start, DotTime end) {
  const std::uint64_t first = sampleAt(start);
  const std::uint64_t last = sampleAt(end);
  if (!live_ || rendered_ > first) warmUp(start);
  render(first, nullptr);
  std::array<double, kChannels> sums{};
  render(last, &sums);
  std::array<float, kChannels> levels{};
  if (last == first) return levels;
  for (unsigned c = 0; c < kChannels; ++c) {
    const double rms = std::sqrt(sums[c] / static_cast<double>(last - first));
    levels[c] = static_cast<float>(std::min(1.0, rms / kLoudest));
  }
  return levels;
}

}  // namespace velkor
