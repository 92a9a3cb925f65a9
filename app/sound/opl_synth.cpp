#include "app/sound/opl_synth.h"

#include <adplug/opl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>

namespace velkor {

namespace {

// Frames generated per call into the emulator.
constexpr std::uint64_t kChunkFrames = 4096;

// AdPlug's Woody and Ken emulators keep part of their state for the whole
// program rather than per chip: Woody the sample rate it was last set up for
// (a chip made at another rate retunes all the others), Ken the whole chip (a
// second one would play both streams on the one chip). The program's chips
// of the two are counted here, and one that would spoil the others is refused
// before it is made.
class ProgramWideChips {
 public:
  static ProgramWideChips& instance() {
    static ProgramWideChips chips;
    return chips;
  }

  void claim(OplEmulator emulator, unsigned rate) {
    if (emulator != OplEmulator::Woody && emulator != OplEmulator::Ken) return;
    const std::lock_guard lock(mutex_);
    Held& held = held_[emulator];
    if (held.chips > 0 && emulator == OplEmulator::Ken) {
      throw std::runtime_error(
          "--opl ken makes one sound at a time (AdPlug's Ken emulator is one chip for the whole program), and this "
          "run makes two: make them in two runs, or choose another emulator");
    }
    if (held.chips > 0 && held.rate != rate) {
      throw std::runtime_error(
          "--opl woody makes all the sound of a run at one rate (AdPlug's Woody emulator keeps one for the whole "
          "program), and this run asks for " +
          std::to_string(held.rate) + " Hz and " + std::to_string(rate) +
          " Hz: give --rate so that they agree, make them in two runs, or choose another emulator");
    }
    held.rate = rate;
    ++held.chips;
  }
  void release(OplEmulator emulator) {
    if (emulator != OplEmulator::Woody && emulator != OplEmulator::Ken) return;
    const std::lock_guard lock(mutex_);
    --held_[emulator].chips;
  }
  std::optional<unsigned> woodyRate() {
    const std::lock_guard lock(mutex_);
    const Held& held = held_[OplEmulator::Woody];
    if (held.chips == 0) return std::nullopt;
    return held.rate;
  }

 private:
  struct Held {
    unsigned rate = 0;
    unsigned chips = 0;
  };
  std::mutex mutex_;
  std::map<OplEmulator, Held> held_;
};

}  // namespace

ChipClaim::ChipClaim(OplEmulator emulator, unsigned rate) : emulator_(emulator) {
  ProgramWideChips::instance().claim(emulator, rate);
}

ChipClaim::~ChipClaim() { ProgramWideChips::instance().release(emulator_); }

OplSynth::OplSynth(OplEmulator emulator, unsigned sampleRate, SoundCard card)
    : emulator_(emulator), sampleRate_(sampleRate), card_(card, sampleRate), madeCard_(card_) {
  ProgramWideChips::instance().claim(emulator, sampleRate);
  try {
    makeChip();
  } catch (...) {
    ProgramWideChips::instance().release(emulator);
    throw;
  }
}

void OplSynth::makeChip() {
  chip_ = oplEmulatorKind(emulator_).makeChip(sampleRate_);
  chip_->init();
  keepable_ = dynamic_cast<KeepableChip*>(chip_.get());
  if (keepable_) madeState_ = keepable_->keep();
}

OplSynth::Kept OplSynth::keep() const { return {keepable_->keep(), rendered_, pending_, history_, card_}; }

void OplSynth::putBack(const Kept& kept) {
  keepable_->putBack(kept.chip);
  rendered_ = kept.rendered;
  card_ = kept.card;
  pending_.insert(pending_.begin(), kept.pending.begin(), kept.pending.end());
}

void OplSynth::startAgain() {
  if (keepable_) {
    keepable_->putBack(madeState_);
  } else {
    // The old chip goes first: some emulators make one chip at a time.
    chip_.reset();
    makeChip();
  }
  pending_.clear();
  rendered_ = 0;
  history_ = 0;
  card_ = madeCard_;
}

OplSynth::~OplSynth() {
  chip_.reset();
  ProgramWideChips::instance().release(emulator_);
}

unsigned OplSynth::rateAlongside(OplEmulator emulator, unsigned preferred) {
  if (emulator != OplEmulator::Woody) return preferred;
  return ProgramWideChips::instance().woodyRate().value_or(preferred);
}

void OplSynth::oplWrite(const OplWrite& write) {
  pending_.push_back(write);
  for (const std::uint64_t part : {std::uint64_t(write.time), std::uint64_t{write.reg}, std::uint64_t{write.value}}) {
    history_ = (history_ ^ part) * 1'099'511'628'211ULL;
  }
}

std::uint64_t OplSynth::sampleAt(DotTime time) const { return ticksAt(time, sampleRate_); }

void OplSynth::renderUntil(DotTime time, std::vector<std::int16_t>& out) {
  const std::uint64_t target = sampleAt(time);
  while (!pending_.empty()) {
    const OplWrite& write = pending_.front();
    // A write from before the last rendered sample takes effect at once.
    const std::uint64_t sample = std::max(sampleAt(write.time), rendered_);
    if (sample > target) break;
    generateKept(sample - rendered_, out);
    chip_->write(write.reg, write.value);
    pending_.pop_front();
  }
  if (target > rendered_) generateKept(target - rendered_, out);
}

void OplSynth::generateKept(std::uint64_t frames, std::vector<std::int16_t>& out) {
  while (frames > 0 && rendered_ < firstKept_) {
    const std::uint64_t dropped = std::min({frames, firstKept_ - rendered_, kChunkFrames});
    dropped_.clear();
    generate(dropped, dropped_);
    frames -= dropped;
  }
  generate(frames, out);
}

void OplSynth::generate(std::uint64_t frames, std::vector<std::int16_t>& out) {
  while (frames > 0) {
    const std::uint64_t chunk = std::min(frames, kChunkFrames);
    const std::size_t start = out.size();
    out.resize(start + 2 * chunk);
    chip_->update(out.data() + start, static_cast<int>(chunk));
    if (const std::int32_t gain = oplEmulatorKind(emulator_).gain; gain != kUnityGain) {
      for (std::size_t i = start; i < out.size(); ++i) {
        const std::int32_t scaled = (out[i] * gain + kUnityGain / 2) >> 16;
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(scaled, INT16_MIN, INT16_MAX));
      }
    }
    card_.apply(std::span(out).subspan(start));
    rendered_ += chunk;
    frames -= chunk;
  }
}

}  // namespace velkor
