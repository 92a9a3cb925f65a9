#include "app/sound/opl_synth.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/opl.h>
#include <adplug/wemuopl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

extern "C" {
#include <adplug/nukedopl.h>
}

namespace velkor {

namespace {

// Frames generated per call into the emulator.
constexpr std::uint64_t kChunkFrames = 4096;

// Each emulator's output level, in 65536ths, that makes all four play the
// song as loud as Nuked OPL3, whose output is kept as it is. Measured once
// at the chip's rate over one loop of the song, which is what
// `velkor --export-song song.wav --opl NAME` begins with:
// `sox song.wav -n remix 1 trim 0 51.950236 stat` gave the RMS amplitudes
// 0.076479 (Nuked), 0.077569 (Woody), 0.150767 (Ken) and 0.075951 (Satoh,
// as one chip on both sides), and each gain is Nuked's over the emulator's.
// Ken's peaks, 0.44 of full scale before, stay far from clipping.
constexpr std::int32_t kUnityGain = 65'536;
constexpr std::int32_t levelGain(OplEmulator emulator) {
  switch (emulator) {
    case OplEmulator::Nuked:
      return kUnityGain;
    case OplEmulator::Woody:
      return 64'615;
    case OplEmulator::Ken:
      return 33'244;
    case OplEmulator::Satoh:
      return 65'992;
  }
  return kUnityGain;
}

// Nuked OPL3 with each write applied at once. The library's own wrapper
// buffers writes and spaces them two chip samples apart, which would smear a
// burst of writes over milliseconds; here the caller already applies each
// write at its exact sample.
class ImmediateNukedOpl : public Copl {
 public:
  explicit ImmediateNukedOpl(unsigned sampleRate) : sampleRate_(sampleRate) {
    currType = TYPE_OPL3;
    OPL3_Reset(&chip_, sampleRate_);
  }
  void write(int reg, int value) override {
    OPL3_WriteReg(&chip_, static_cast<Bit16u>(reg), static_cast<Bit8u>(value));
  }
  void init() override { OPL3_Reset(&chip_, sampleRate_); }
  void update(short* buffer, int frames) override { OPL3_GenerateStream(&chip_, buffer, static_cast<Bit32u>(frames)); }

 private:
  opl3_chip chip_{};
  unsigned sampleRate_;
};

// Satoh's emulator makes "stereo" as two OPL2 chips side by side, one a side,
// and the card's writes reach only the first: it runs here as one chip, whose
// output goes to both sides. Its chips share the library's working state (the
// chip it last ran), which it switches over when another chip runs, so every
// chip of the process runs under one lock: a film's and a WAV's may run on
// two threads.
class BothSidesSatoh : public Copl {
 public:
  explicit BothSidesSatoh(int sampleRate) {
    const std::lock_guard lock(libraryState());
    chip_.emplace(sampleRate, true, false);
    currType = TYPE_OPL2;
  }
  ~BothSidesSatoh() override {
    const std::lock_guard lock(libraryState());
    chip_.reset();
  }
  void write(int reg, int value) override {
    const std::lock_guard lock(libraryState());
    chip_->write(reg, value);
  }
  void init() override {
    const std::lock_guard lock(libraryState());
    chip_->init();
  }
  void update(short* buffer, int frames) override {
    {
      const std::lock_guard lock(libraryState());
      chip_->update(buffer, frames);
    }
    for (int frame = frames - 1; frame >= 0; --frame) buffer[2 * frame] = buffer[2 * frame + 1] = buffer[frame];
  }

 private:
  static std::mutex& libraryState() {
    static std::mutex lock;
    return lock;
  }

  std::optional<CEmuopl> chip_;
};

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

std::unique_ptr<Copl> makeChip(OplEmulator emulator, unsigned sampleRate) {
  const int rate = static_cast<int>(sampleRate);
  switch (emulator) {
    case OplEmulator::Nuked:
      return std::make_unique<ImmediateNukedOpl>(sampleRate);
    case OplEmulator::Woody:
      return std::make_unique<CWemuopl>(rate, true, true);
    case OplEmulator::Ken:
      return std::make_unique<CKemuopl>(rate, true, true);
    case OplEmulator::Satoh:
      return std::make_unique<BothSidesSatoh>(rate);
  }
  return nullptr;
}

}  // namespace

OplSynth::OplSynth(OplEmulator emulator, unsigned sampleRate) : emulator_(emulator), sampleRate_(sampleRate) {
  ProgramWideChips::instance().claim(emulator, sampleRate);
  try {
    chip_ = makeChip(emulator, sampleRate);
  } catch (...) {
    ProgramWideChips::instance().release(emulator);
    throw;
  }
  chip_->init();
}

OplSynth::~OplSynth() {
  chip_.reset();
  ProgramWideChips::instance().release(emulator_);
}

unsigned OplSynth::rateAlongside(OplEmulator emulator, unsigned preferred) {
  if (emulator != OplEmulator::Woody) return preferred;
  return ProgramWideChips::instance().woodyRate().value_or(preferred);
}

void OplSynth::oplWrite(const OplWrite& write) { pending_.push_back(write); }

std::uint64_t OplSynth::sampleAt(DotTime time) const { return ticksAt(time, sampleRate_); }

void OplSynth::renderUntil(DotTime time, std::vector<std::int16_t>& out) {
  const std::uint64_t target = sampleAt(time);
  while (!pending_.empty()) {
    const OplWrite& write = pending_.front();
    // A write from before the last rendered sample takes effect at once.
    const std::uint64_t sample = std::max(sampleAt(write.time), rendered_);
    if (sample > target) break;
    generate(sample - rendered_, out);
    chip_->write(write.reg, write.value);
    pending_.pop_front();
  }
  if (target > rendered_) generate(target - rendered_, out);
}

void OplSynth::generate(std::uint64_t frames, std::vector<std::int16_t>& out) {
  while (frames > 0) {
    const std::uint64_t chunk = std::min(frames, kChunkFrames);
    const std::size_t start = out.size();
    out.resize(start + 2 * chunk);
    chip_->update(out.data() + start, static_cast<int>(chunk));
    if (const std::int32_t gain = levelGain(emulator_); gain != kUnityGain) {
      for (std::size_t i = start; i < out.size(); ++i) {
        const std::int32_t scaled = (out[i] * gain + kUnityGain / 2) >> 16;
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(scaled, INT16_MIN, INT16_MAX));
      }
    }
    rendered_ += chunk;
    frames -= chunk;
  }
}

}  // namespace velkor
