// The sound of the AdLib card: a YM3812 (OPL2) emulator from the packaged
// AdPlug library, fed with the register writes seen at ports 388h/389h. Each
// write is queued with its time and applied at the output sample that time
// falls on (sample = time in dot clocks x rate / 25,175,000, rounded down),
// so sound and picture share the machine's clock and never drift. Output is
// 16-bit stereo (the OPL2's one channel on both sides), Nuked OPL3's as it
// makes it and the other emulators' brought to the same loudness, then
// through the output filter of the card it plays on (SoundCard). Not
// modelled: the chip's timers, status register and interrupt line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/sound/opl_emulators.h"
#include "app/sound/sound_cards.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

class Copl;

namespace velkor {

// A chip of `emulator` at `rate` that a part of the program makes itself
// (the channel meter's), counted among the program's chips as long as it
// lives, as a synthesiser's is; refused as a synthesiser would be.
class ChipClaim {
 public:
  // Throws std::runtime_error as OplSynth's constructor does.
  ChipClaim(OplEmulator emulator, unsigned rate);
  ~ChipClaim();
  ChipClaim(const ChipClaim&) = delete;
  ChipClaim& operator=(const ChipClaim&) = delete;

 private:
  OplEmulator emulator_;
};

class OplSynth : public OplListener {
 public:
  static constexpr unsigned kChipRate = kOplChipRate;

  // Throws std::runtime_error when the library's emulator cannot make one
  // more chip beside the program's others (see rateAlongside).
  explicit OplSynth(OplEmulator emulator = OplEmulator::Nuked, unsigned sampleRate = kChipRate,
                    SoundCard card = SoundCard::AdLib);
  ~OplSynth() override;
  OplSynth(const OplSynth&) = delete;
  OplSynth& operator=(const OplSynth&) = delete;

  void oplWrite(const OplWrite& write) override;

  // All the synthesiser is at a moment: the chip, the samples made, the
  // writes still queued, and the course of writes that led there.
  struct Kept {
    std::vector<std::byte> chip;
    std::uint64_t rendered = 0;
    std::deque<OplWrite> pending;
    std::uint64_t history = 0;
    CardFilter card;
  };
  bool canKeep() const { return keepable_ != nullptr; }
  // Only where canKeep().
  Kept keep() const;
  // Puts back a state this synthesiser kept; the writes queued since go on after its own.
  void putBack(const Kept& kept);
  // Forgets the writes queued and not yet applied; the history keeps them.
  void dropPending() { pending_.clear(); }
  // A digest of every write taken, with its time: two synthesisers that
  // took the same writes have the same.
  std::uint64_t history() const { return history_; }
  // As new: the chip reset to the state it was made in, nothing rendered,
  // nothing queued.
  void startAgain();

  // The rate a new chip of `emulator` is made at, `preferred` where it may
  // choose: Woody's chips all run at one rate, that of the program's other
  // Woody chips. Ken's emulator is one chip for the whole program, so a
  // second Ken chip is refused.
  static unsigned rateAlongside(OplEmulator emulator, unsigned preferred);

  // Appends the interleaved left/right samples from the last one rendered up
  // to (not including) the sample at `time`, applying the queued writes that
  // fall before it at their own samples.
  void renderUntil(DotTime time, std::vector<std::int16_t>& out);

  // The samples before the one `start` falls on are made all the same, so
  // that the chip's state from there on is exact, but renderUntil leaves
  // them out: the sound of a clip that starts at `start`.
  void dropBefore(DotTime start) { firstKept_ = sampleAt(start); }

  // The output sample a moment of the machine's clock falls on.
  std::uint64_t sampleAt(DotTime time) const;
  std::uint64_t samplesRendered() const { return rendered_; }
  unsigned sampleRate() const { return sampleRate_; }
  OplEmulator emulator() const { return emulator_; }

 private:
  void generate(std::uint64_t frames, std::vector<std::int16_t>& out);
  // generate(), the frames before firstKept_ into dropped_.
  void generateKept(std::uint64_t frames, std::vector<std::int16_t>& out);

  OplEmulator emulator_;
  unsigned sampleRate_;
  void makeChip();

  std::unique_ptr<Copl> chip_;
  KeepableChip* keepable_ = nullptr;  // the chip, where it can be kept
  std::vector<std::byte> madeState_;  // a keepable chip as it was made
  CardFilter card_;
  CardFilter madeCard_;  // the card's filter as it was made
  std::deque<OplWrite> pending_;
  std::uint64_t rendered_ = 0;
  std::uint64_t history_ = 0;
  std::uint64_t firstKept_ = 0;
  std::vector<std::int16_t> dropped_;
};

}  // namespace velkor
