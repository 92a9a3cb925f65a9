// A film's frames at a rate of its own: the adapter's 70.086 frames a second
// as they come, or 60 or 50, which video sites play. Film frame k shows the
// time from k/R to (k+1)/R seconds of the show, and the picture of that time
// is the model's own, never a frame made up by guessing motion:
// - Drop: each film frame is the model frame its time starts in. Every
//   frame is sharp, but the scroller moves 1 pixel a film frame and now and
//   then 2 (every 6th at 60, every 5th to 3rd at 50).
// - Blend: each film frame is the model frames its time covers (two, now
//   and then three), each weighted by the share of the time it is on
//   screen, mixed in linear light as the eye mixes a screen that changes
//   faster than it can follow. The motion is even, and what moves is
//   softer.
// The model's frames are counted from the film's first: model frame i
// lasts from i to i + 1 adapter frame periods.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/vga/frame.h"

namespace velkor {

enum class RateConversion { Drop, Blend };

class FilmRetiming {
 public:
  // `framesPerSecond` 0 keeps the adapter's own rate.
  FilmRetiming(unsigned framesPerSecond, RateConversion conversion);

  using FilmFrame = std::function<void(const Frame&)>;

  // Takes the next model frame; hands on each film frame it completes.
  void take(const Frame& frame, const FilmFrame& film);
  // Completes the film frame the last model frame began: blended, it is the
  // mix of the time there was.
  void finish(const FilmFrame& film);

  std::uint64_t modelFrames() const { return modelFrames_; }
  std::uint64_t filmFrames() const { return filmFrames_; }
  // The film's length after `filmFrames` frames, in dot clocks, rounded up.
  DotTime filmTime(std::uint64_t filmFrames) const;

  // The weight each model frame has in film frame `filmFrame` (of those
  // overlapping it, in order from `first`), in 1/kWeightOne: one frame of
  // weight kWeightOne where the film drops frames.
  struct Share {
    std::uint64_t first = 0;
    std::vector<std::uint32_t> weights;
  };
  Share shareOf(std::uint64_t filmFrame) const;

  static constexpr std::uint32_t kWeightOne = 1 << 16;

 private:
  // Times are kept in dot clocks times the film's rate, so that both the
  // model's and the film's frame edges are whole numbers.
  std::uint64_t modelEdge(std::uint64_t frame) const;
  std::uint64_t filmEdge(std::uint64_t frame) const;
  void startMix(const Frame& frame, std::uint32_t weight);
  void addToMix(const Frame& frame, std::uint32_t weight);
  void addRow(std::size_t row, const std::uint32_t* pixels, std::uint32_t weight);
  void handMix(const FilmFrame& film);

  unsigned rate_;
  RateConversion conversion_;
  std::uint64_t modelFrames_ = 0;
  std::uint64_t filmFrames_ = 0;
  // Blending: the first model frame of the film frame being made; for each
  // row, whether a later one differs in it, and then the weighted sum so
  // far of the row in linear light; the weight given so far. A row the
  // same in every model frame is that row, mixed or not.
  std::vector<std::uint32_t> first_;
  std::vector<std::uint8_t> mixing_;
  std::vector<std::uint32_t> sum_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t weighed_ = 0;
  std::vector<std::uint32_t> mixed_;
  std::array<std::uint16_t, 256> toLinear_{};
  std::vector<std::uint8_t> fromLinear_;
};

}  // namespace velkor
