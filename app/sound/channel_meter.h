// How loud each of the chip's nine channels is, as a level meter shows it:
// a chip of its own (AdPlug's Woody emulator, whose operators are within
// reach, at the rate of the program's other Woody chips) takes the AdLib
// card's writes and makes the sound of the frames it is asked about, and a
// channel's level is the amplitude of its own output as the frame's period
// ends: the envelope of its carrier times the carrier's level (and the
// modulator's too where the two are added), a share of the loudest a channel
// can be. It makes no sound for the frames nobody asks about.
//
// Asked about a frame after one it did not make (the first, or after frames
// passed over or a seek), it goes on from the state it kept last within the
// second before, where the course of writes up to that state is the same
// as now (a digest of them tells): the levels shown are then those shown
// before. Without one it makes that second again from the registers as they
// stood at its start, so that the notes under way have their envelopes as a
// straight run would give them, but for notes held longer than that.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/sound/opl_synth.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace velkor {

class ChannelMeter : public OplListener {
 public:
  static constexpr unsigned kChannels = 9;
  // How much of the course of writes it keeps, to make a period again from.
  static constexpr DotTime kWarmUp = kDotClockHz;

  ChannelMeter();
  ~ChannelMeter() override;
  ChannelMeter(const ChannelMeter&) = delete;
  ChannelMeter& operator=(const ChannelMeter&) = delete;

  void oplWrite(const OplWrite& write) override;

  // Frame `number`'s period, from `start` to `end`, has ended: the writes
  // older than the second before its end are folded into the registers
  // they leave.
  void frameEnded(std::uint64_t number, DotTime end);
  // The levels over frame `number`'s period, the last that has ended (0..1).
  std::array<float, kChannels> levels(std::uint64_t number, DotTime start, DotTime end);
  // The show plays again from its start, on a chip as it was made; the
  // states kept serve again where its course is the same.
  void startAgain();

  // The states kept, and their bytes: bounded, whatever the run's length.
  std::size_t statesKept() const { return kept_.size(); }
  std::size_t bytesKept() const;

 private:
  struct Chip;
  struct Kept {
    std::vector<std::byte> chip;
    std::uint64_t rendered = 0;
    std::uint64_t history = 0;
  };

  // Makes the chip, the first time it is wanted.
  void makeChip();
  std::uint64_t sampleAt(DotTime time) const { return ticksAt(time, rate_); }
  // Makes the chip ready to make the sound from `start` on.
  void resume(std::uint64_t number, DotTime start);
  void warmUp(DotTime start);
  void render(std::uint64_t untilSample);
  void keepIfDue(std::uint64_t number);

  std::unique_ptr<Chip> chip_;
  std::optional<ChipClaim> claim_;
  unsigned rate_ = 0;
  std::vector<std::byte> madeState_;   // the chip as it was made
  std::vector<std::int16_t> scratch_;  // the sound, which only the levels are taken from
  // The registers as they stood at from_, and every write since.
  std::array<std::uint8_t, 256> registers_{};
  DotTime from_ = 0;
  std::deque<OplWrite> writes_;
  // A digest of every write taken, and its value as each frame ended.
  std::uint64_t history_ = 0;
  std::map<std::uint64_t, std::uint64_t> historyAt_;
  // The chip has made the sound up to this sample, with the writes from
  // applied_ on in writes_ still to come; none while `live_` is false.
  bool live_ = false;
  std::uint64_t rendered_ = 0;
  std::size_t applied_ = 0;
  std::map<std::uint64_t, Kept> kept_;  // by the frame they were kept after
};

}  // namespace velkor
