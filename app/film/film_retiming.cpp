#include "app/film/film_retiming.h"

#include <algorithm>
#include <cmath>

#include "app/picture/changed_rows.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr int kLinearBits = 16;
constexpr std::uint32_t kLinearTop = (1u << kLinearBits) - 1;

// sRGB's decoding of a channel (IEC 61966-2-1), as the film's viewer's
// screen shows it.
double linearOf(int code) {
  const double encoded = code / 255.0;
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

}  // namespace

FilmRetiming::FilmRetiming(unsigned framesPerSecond, RateConversion conversion)
    : rate_(framesPerSecond), conversion_(conversion) {
  if (rate_ == 0 || conversion_ != RateConversion::Blend) return;
  for (int code = 0; code < 256; ++code) {
    toLinear_[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(std::lround(linearOf(code) * kLinearTop));
  }
  // Each linear value back to the nearest code, so that a pixel mixed from
  // one colour alone keeps its code exactly.
  fromLinear_.resize(kLinearTop + 1);
  std::uint32_t from = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    const std::uint32_t to =
        code == 255 ? kLinearTop + 1 : (std::uint32_t{toLinear_[code]} + toLinear_[code + 1] + 1) / 2;
    std::fill(fromLinear_.begin() + from, fromLinear_.begin() + to, static_cast<std::uint8_t>(code));
    from = to;
  }
}

std::uint64_t FilmRetiming::modelEdge(std::uint64_t frame) const { return frame * VideoTiming::kDotsPerFrame * rate_; }

std::uint64_t FilmRetiming::filmEdge(std::uint64_t frame) const { return frame * kDotClockHz; }

DotTime FilmRetiming::filmTime(std::uint64_t filmFrames) const {
  if (rate_ == 0) return filmFrames * VideoTiming::kDotsPerFrame;
  return (filmEdge(filmFrames) + rate_ - 1) / rate_;
}

FilmRetiming::Share FilmRetiming::shareOf(std::uint64_t filmFrame) const {
  if (rate_ == 0) return {filmFrame, {kWeightOne}};
  const std::uint64_t start = filmEdge(filmFrame);
  const std::uint64_t first = start / modelEdge(1);
  if (conversion_ == RateConversion::Drop) return {first, {kWeightOne}};
  // Each model frame's weight is the share of the film frame covered up to
  // its end, rounded, less that up to its start: the weights add up to
  // exactly one.
  const auto coveredBy = [&](std::uint64_t edge) {
    const std::uint64_t covered = std::clamp(edge, start, start + kDotClockHz) - start;
    return static_cast<std::uint32_t>((covered * kWeightOne + kDotClockHz / 2) / kDotClockHz);
  };
  Share share{first, {}};
  for (std::uint64_t frame = first; modelEdge(frame) < start + kDotClockHz; ++frame) {
    share.weights.push_back(coveredBy(modelEdge(frame + 1)) - coveredBy(modelEdge(frame)));
  }
  return share;
}

void FilmRetiming::take(const Frame& frame, const FilmFrame& film) {
  const std::uint64_t model = modelFrames_++;
  if (rate_ == 0) {
    ++filmFrames_;
    film(frame);
    return;
  }
  const std::uint64_t end = modelEdge(model + 1);
  while (filmEdge(filmFrames_) < end) {
    if (conversion_ == RateConversion::Drop) {
      ++filmFrames_;
      film(frame);
      continue;
    }
    const Share share = shareOf(filmFrames_);
    addToMix(frame, share.weights[model - share.first]);
    if (filmEdge(filmFrames_ + 1) > end) break;
    handMix(film);
  }
}

void FilmRetiming::finish(const FilmFrame& film) {
  if (weighed_ > 0) handMix(film);
}

void FilmRetiming::startMix(const Frame& frame, std::uint32_t weight) {
  width_ = frame.width;
  height_ = frame.height;
  first_.assign(frame.pixels.begin(), frame.pixels.end());
  mixing_.assign(height_, 0);
  sum_.resize(first_.size() * 3);
  weighed_ = weight;
}

void FilmRetiming::addRow(std::size_t row, const std::uint32_t* pixels, std::uint32_t weight) {
  std::uint32_t* sum = sum_.data() + row * width_ * 3;
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::uint32_t pixel = pixels[x];
    sum[0] += weight * toLinear_[(pixel >> 16) & 0xFF];
    sum[1] += weight * toLinear_[(pixel >> 8) & 0xFF];
    sum[2] += weight * toLinear_[pixel & 0xFF];
    sum += 3;
  }
}

void FilmRetiming::addToMix(const Frame& frame, std::uint32_t weight) {
  if (weighed_ == 0 || frame.width != width_ || frame.height != height_) {
    // The adapter's mode changed within the film frame: its earlier share
    // goes to the new picture, which is all that can be shown of it.
    startMix(frame, weight + weighed_);
    return;
  }
  for (std::size_t row = 0; row < height_; ++row) {
    const std::uint32_t* pixels = frame.pixels.data() + row * width_;
    if (mixing_[row] == 0) {
      const std::uint32_t* first = first_.data() + row * width_;
      if (!rowsDiffer(first, pixels, width_)) continue;
      // Every frame so far showed the first frame's row.
      mixing_[row] = 1;
      std::fill_n(sum_.begin() + static_cast<std::ptrdiff_t>(row * width_ * 3), width_ * 3, 0);
      addRow(row, first, weighed_);
    }
    addRow(row, pixels, weight);
  }
  weighed_ += weight;
}

void FilmRetiming::handMix(const FilmFrame& film) {
  // The last film frame may have less than its whole time: it is the mix of
  // what there was.
  mixed_.resize(first_.size());
  const std::uint64_t half = weighed_ / 2;
  const auto back = [&](std::uint32_t sum) {
    return std::uint32_t{fromLinear_[static_cast<std::size_t>((sum + half) / weighed_)]};
  };
  for (std::size_t row = 0; row < height_; ++row) {
    const std::size_t at = row * width_;
    if (mixing_[row] == 0) {
      std::copy_n(first_.data() + at, width_, mixed_.data() + at);
      continue;
    }
    const std::uint32_t* sum = sum_.data() + at * 3;
    for (std::size_t x = at; x < at + width_; ++x, sum += 3) mixed_[x] = back(sum[0]) << 16 | back(sum[1]) << 8 | back(sum[2]);
  }
  weighed_ = 0;
  ++filmFrames_;
  film(Frame{filmFrames_, width_, height_, mixed_, filmTime(filmFrames_), {}, 0});
}

}  // namespace velkor
