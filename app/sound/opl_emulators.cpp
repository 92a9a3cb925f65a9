#include "app/sound/opl_emulators.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/opl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

extern "C" {
#include <adplug/nukedopl.h>
#include <adplug/woodyopl.h>
}

namespace velkor {

namespace {

// The bytes of a plain chip structure.
template <typename State>
std::vector<std::byte> bytesOf(const State& state) {
  std::vector<std::byte> bytes(sizeof state);
  std::memcpy(bytes.data(), &state, sizeof state);
  return bytes;
}

template <typename State>
void putBytesBack(State& state, const std::vector<std::byte>& bytes) {
  if (bytes.size() == sizeof state) std::memcpy(&state, bytes.data(), sizeof state);
}

// Nuked OPL3 with each write applied at once. The library's own wrapper
// buffers writes and spaces them two chip samples apart, which would smear a
// burst of writes over milliseconds; here the caller already applies each
// write at its exact sample.
class ImmediateNukedOpl : public Copl, public KeepableChip {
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
  // The chip's own address goes first: its structure points into itself,
  // and a state another chip kept has those pointers moved over to this one.
  std::vector<std::byte> keep() const override {
    std::vector<std::byte> state = bytesOf(reinterpret_cast<std::uintptr_t>(&chip_));
    const std::vector<std::byte> chip = bytesOf(chip_);
    state.insert(state.end(), chip.begin(), chip.end());
    return state;
  }
  void putBack(const std::vector<std::byte>& state) override {
    std::uintptr_t keptAt = 0;
    if (state.size() != sizeof keptAt + sizeof chip_) return;
    std::memcpy(&keptAt, state.data(), sizeof keptAt);
    std::memcpy(&chip_, state.data() + sizeof keptAt, sizeof chip_);
    if (keptAt != reinterpret_cast<std::uintptr_t>(&chip_)) moveInnerPointers(keptAt);
  }

 private:
  template <typename Target>
  void movePointer(Target*& pointer, std::uintptr_t keptAt) {
    const auto at = reinterpret_cast<std::uintptr_t>(pointer);
    if (pointer == nullptr || at < keptAt || at >= keptAt + sizeof chip_) return;
    pointer = reinterpret_cast<Target*>(reinterpret_cast<std::uintptr_t>(&chip_) + (at - keptAt));
  }
  void moveInnerPointers(std::uintptr_t keptAt) {
    for (opl3_slot& slot : chip_.slot) {
      movePointer(slot.channel, keptAt);
      movePointer(slot.chip, keptAt);
      movePointer(slot.mod, keptAt);
      movePointer(slot.trem, keptAt);
    }
    for (opl3_channel& channel : chip_.channel) {
      for (opl3_slot*& slot : channel.slots) movePointer(slot, keptAt);
      movePointer(channel.pair, keptAt);
      movePointer(channel.chip, keptAt);
      for (Bit16s*& out : channel.out) movePointer(out, keptAt);
    }
  }

  opl3_chip chip_{};
  unsigned sampleRate_;
};

// Woody's chip as the library's own wrapper runs it, stereo and 16-bit,
// with its state within reach: the chip's structure holds all of it but the
// tables made for the program's one rate. The library works each block of
// samples out in buffers of its own, for the whole program, so every chip
// of the process runs under one lock, as Satoh's do.
class KeepableWoody : public Copl, public KeepableChip {
 public:
  explicit KeepableWoody(unsigned sampleRate) : sampleRate_(static_cast<Bits>(sampleRate)) {
    init();
    currType = TYPE_OPL2;
  }
  void write(int reg, int value) override {
    const std::lock_guard lock(libraryState());
    chip_.adlib_write(static_cast<Bitu>((currChip << 8) | reg), static_cast<Bit8u>(value));
  }
  void init() override {
    const std::lock_guard lock(libraryState());
    chip_.adlib_init(static_cast<Bit32u>(sampleRate_), 2, 2);
    currChip = 0;
  }
  void update(short* buffer, int frames) override {
    const std::lock_guard lock(libraryState());
    chip_.adlib_getsample(buffer, frames);
  }
  std::vector<std::byte> keep() const override { return bytesOf(chip_); }
  void putBack(const std::vector<std::byte>& state) override { putBytesBack(chip_, state); }

 private:
  static std::mutex& libraryState() {
    static std::mutex lock;
    return lock;
  }

  OPLChipClass chip_{};
  Bits sampleRate_;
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

template <typename Chip>
std::unique_ptr<Copl> makeStereo(unsigned sampleRate) {
  return std::make_unique<Chip>(static_cast<int>(sampleRate), true, true);
}

std::unique_ptr<Copl> makeNuked(unsigned sampleRate) { return std::make_unique<ImmediateNukedOpl>(sampleRate); }
std::unique_ptr<Copl> makeWoody(unsigned sampleRate) { return std::make_unique<KeepableWoody>(sampleRate); }
std::unique_ptr<Copl> makeSatoh(unsigned sampleRate) {
  return std::make_unique<BothSidesSatoh>(static_cast<int>(sampleRate));
}

// Each level makes all four play the
// song as loud as Nuked OPL3, whose output is kept as it is. Measured once
// at the chip's rate over one loop of the song, which is what
// `velkor --export-song song.wav --opl NAME` begins with:
// `sox song.wav -n remix 1 trim 0 51.950236 stat` gave the RMS amplitudes
// 0.076479 (Nuked), 0.077569 (Woody), 0.150767 (Ken) and 0.075951 (Satoh,
// as one chip on both sides), and each gain is Nuked's over the emulator's.
// Ken's peaks, 0.44 of full scale before, stay far from clipping.
constexpr std::array kEmulators{
    OplEmulatorKind{OplEmulator::Nuked, "nuked", kUnityGain, makeNuked},
    OplEmulatorKind{OplEmulator::Woody, "woody", 64'615, makeWoody},
    OplEmulatorKind{OplEmulator::Ken, "ken", 33'244, makeStereo<CKemuopl>},
    OplEmulatorKind{OplEmulator::Satoh, "satoh", 65'992, makeSatoh},
};

}  // namespace

std::span<const OplEmulatorKind> oplEmulators() { return kEmulators; }

const OplEmulatorKind& oplEmulatorKind(OplEmulator emulator) {
  for (const OplEmulatorKind& kind : kEmulators) {
    if (kind.emulator == emulator) return kind;
  }
  return kEmulators.front();
}

std::optional<OplEmulator> oplEmulatorNamed(std::string_view name) {
  for (const OplEmulatorKind& kind : kEmulators) {
    if (kind.name == name) return kind.emulator;
  }
  return std::nullopt;
}

std::string_view oplEmulatorName(OplEmulator emulator) { return oplEmulatorKind(emulator).name; }

}  // namespace velkor
