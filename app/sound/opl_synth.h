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

  // The rate a new chip of `emulator` is made at, `preferred` where it may
  // choose: Woody's chips all run at one rate, that of the program's other
  // Woody chips. Ken's emulator is one chip for the whole program, so a
  // second Ken chip is refused.
  static unsigned rateAlongside(OplEmulator emulator, unsigned preferred);

  // Appends the interleaved left/right samples from the last one rendered up
  // to (not including) the sample at `time`, applying the queued writes that
  // fall before it at their own samples.
  void renderUntil(DotTime time, std::vector<std::int16_t>& out);

  // The output sample a moment of the machine's clock falls on.
  std::uint64_t sampleAt(DotTime time) const;
  std::uint64_t samplesRendered() const { return rendered_; }
  unsigned sampleRate() const { return sampleRate_; }
  OplEmulator emulator() const { return emulator_; }

 private:
  void generate(std::uint64_t frames, std::vector<std::int16_t>& out);

  OplEmulator emulator_;
  unsigned sampleRate_;
  std::unique_ptr<Copl> chip_;
  CardFilter card_;
  std::deque<OplWrite> pending_;
  std::uint64_t rendered_ = 0;
};

}  // namespace velkor
