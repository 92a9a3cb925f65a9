// How loud each of the chip's nine channels is, as a level meter shows it:
// a chip of its own (Nuked OPL3, which keeps every channel's output apart)
// takes the AdLib card's writes and makes the sound of the periods it is
// asked about, and a channel's level is the root mean square of its own
// output over the period, as a share of the loudest a channel can be. It
// makes no sound for the periods nobody asks about. Asked about a period
// after one it did not make (the first, or after frames passed over or a
// seek), it makes the second before it again first, from the registers as
// they stood then, so that the notes under way have their envelopes as a
// straight run would give them, but for notes held longer than that.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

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

  // The levels over the period from `start` to `end`, which no write so far
  // comes after (0..1).
  std::array<float, kChannels> levels(DotTime start, DotTime end);
  // The machine's clock has come to `now`: the writes older than the second
  // before it are folded into the registers they leave.
  void forgetBefore(DotTime now);
  // The show plays again from its start, on a chip as it was made.
  void startAgain();

 private:
  struct Chip;
  void warmUp(DotTime start);
  void render(std::uint64_t untilSample, std::array<double, kChannels>* sums);

  std::unique_ptr<Chip> chip_;
  // The registers as they stood at kept_, and every write since.
  std::array<std::uint8_t, 256> registers_{};
  DotTime kept_ = 0;
  std::deque<OplWrite> writes_;
  // The chip has made the sound up to this sample, with the writes from
  // applied_ on in writes_ still to come; none while `live_` is false.
  bool live_ = false;
  std::uint64_t rendered_ = 0;
  std::size_t applied_ = 0;
};

}  // namespace velkor
