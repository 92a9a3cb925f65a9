#include "app/sound/channel_meter.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <adplug/woodyopl.h>
}

namespace velkor {

namespace {

// The registers the chip has, in an order that leaves every channel keyed
// on or off only once all else is set: its key-on registers B0h..B8h last.
constexpr unsigned kFirstKeyOn = OplPort::kKeyOnBlock;
constexpr unsigned kLastKeyOn = OplPort::kKeyOnBlock + ChannelMeter::kChannels - 1;
// C0h + channel, bit 0: the two operators added rather than one modulating the other.
constexpr unsigned kConnection = 0xC0;
// The emulator's carrier of channel c is operator c + 9, its modulator c.
constexpr unsigned kCarrier = 9;
// It keeps an operator's level as 2^(-attenuation / 8 - 14): at full level, 2^-14.
constexpr double kFullLevel = 1.0 / 16384;

// Half a second of frames; the states kept stay within the bytes here, the
// oldest going first.
constexpr std::uint64_t kKeepEveryFrames = 35;
constexpr std::size_t kMostBytesKept = std::size_t{8} << 20;
constexpr std::size_t kChunkSamples = 1024;

}  // namespace

struct ChannelMeter::Chip {
  OPLChipClass state;
};

ChannelMeter::ChannelMeter() = default;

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

void ChannelMeter::makeChip() {
  // Woody's emulator sets up tables for the whole program at one rate: the
  // chip takes the rate of the others, and is counted with them.
  rate_ = OplSynth::rateAlongside(OplEmulator::Woody, kOplChipRate);
  claim_.emplace(OplEmulator::Woody, rate_);
  chip_ = std::make_unique<Chip>();
  chip_->state.adlib_init(rate_, 1, 2);
  madeState_.resize(sizeof chip_->state);
  std::memcpy(madeState_.data(), &chip_->state, sizeof chip_->state);
  scratch_.resize(kChunkSamples);
}

void ChannelMeter::warmUp(DotTime start) {
  // Back to the chip as made, not set up again: that would rewrite the
  // tables the program's other Woody chips read.
  std::memcpy(&chip_->state, madeState_.data(), sizeof chip_->state);
  OPLChipClass& chip = chip_->state;
  for (unsigned reg = 1; reg < registers_.size(); ++reg) {
    if (reg < kFirstKeyOn || reg > kLastKeyOn) chip.adlib_write(reg, registers_[reg]);
  }
  for (unsigned reg = kFirstKeyOn; reg <= kLastKeyOn; ++reg) chip.adlib_write(reg, registers_[reg]);
  rendered_ = sampleAt(std::min(from_, start));
  applied_ = 0;
}

void ChannelMeter::resume(std::uint64_t number, DotTime start) {
  live_ = true;
  // The newest state kept before the frame that the writes kept still
  // reach, and whose course of writes is the one played now.
  for (auto kept = kept_.lower_bound(number); kept != kept_.begin();) {
    --kept;
    if (kept->second.rendered < sampleAt(from_)) break;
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

void ChannelMeter::render(std::uint64_t untilSample) {
  OPLChipClass& chip = chip_->state;
  while (rendered_ < untilSample) {
    const std::uint64_t next =
        applied_ < writes_.size() ? sampleAt(writes_[applied_].time) : std::numeric_limits<std::uint64_t>::max();
    if (next <= rendered_) {
      chip.adlib_write(writes_[applied_].reg, writes_[applied_].value);
      ++applied_;
      continue;
    }
    const std::uint64_t samples = std::min<std::uint64_t>({untilSample, next, rendered_ + kChunkSamples}) - rendered_;
    chip.adlib_getsample(scratch_.data(), static_cast<Bits>(samples));
    rendered_ += samples;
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
  if (chip_ == nullptr) makeChip();
  if (!live_ || rendered_ > sampleAt(start)) resume(number, start);
  render(sampleAt(end));
  keepIfDue(number);
  const OPLChipClass& chip = chip_->state;
  // The amplitude an operator's output swings to: its envelope times its level.
  const auto amplitude = [](const op_type& op) {
    return op.op_state == OF_TYPE_OFF ? 0.0 : op.step_amp * op.vol / kFullLevel;
  };
  std::array<float, kChannels> levels{};
  for (unsigned c = 0; c < kChannels; ++c) {
    double level = amplitude(chip.op[c + kCarrier]);
    if ((chip.adlibreg[kConnection + c] & 1) != 0) level += amplitude(chip.op[c]);
    levels[c] = static_cast<float>(std::min(1.0, level));
  }
  return levels;
}

}  // namespace velkor
