// The CRT look's passes written once for a vector register of any width,
// compiled in each of crt_passes_*.cpp for its processor (and in
// crt_look.cpp for the encoding's step). All of it is each file's own (an
// unnamed namespace, no calls into templates of the library), so that no
// function built for AVX2 can stand in for one of the baseline's at link time.
#pragma once

#include <cmath>
#include <cstring>

#include "app/picture/crt_passes.h"

namespace velkor::crt {
namespace {

// The step of the display's encoding for light 0..1 (clamped).
inline std::int32_t encodeStep(float light) {
  // Comparisons rather than std::max and std::min, whose references keep the
  // compiler from making them in vector registers.
  const float atLeastBlack = light < 0.0f ? 0.0f : light;
  const float clamped = 1.0f < atLeastBlack ? 1.0f : atLeastBlack;
  return static_cast<std::int32_t>(std::sqrt(clamped) * kEncodeSteps + 0.5f);
}

// The bits of `light` clamped to 0..1, as the display's encoding reads
// them (kLevelBuckets): an integer in the order of the lights.
inline std::int32_t lightBits(float light) {
  std::int32_t bits;
  std::memcpy(&bits, &light, sizeof bits);
  // Negative lights (and -0) read as negative integers.
  const std::int32_t atLeastBlack = bits < 0 ? 0 : bits;
  return atLeastBlack < kLightOneBits ? atLeastBlack : kLightOneBits;
}

// The display's 8-bit level of light of clamped `bits`, from the buckets.
inline std::uint32_t levelOf(std::int32_t bits, const std::uint32_t* levels) {
  const std::int32_t bucket = (bits >> kLevelBucketBits) - kFirstLevelBucket;
  const std::uint32_t entry = levels[bucket < 0 ? 0 : bucket];
  const auto low = static_cast<std::uint32_t>(bits) & (kNoLevelStart - 1);
  return (entry & 0xFF) + (low >= entry >> kLevelStartShift ? 1 : 0);
}

// A grey block's sum clamped to 0..1.25 (kGreyBuckets), as lightBits.
inline std::int32_t greySumBits(float sum) {
  std::int32_t bits;
  std::memcpy(&bits, &sum, sizeof bits);
  const std::int32_t atLeastBlack = bits < 0 ? 0 : bits;
  return atLeastBlack < kGreyTopBits ? atLeastBlack : kGreyTopBits;
}

// The level of one half of a bucket's entry for the low bits of a pattern in it.
inline std::uint32_t levelIn(std::uint32_t entry, std::uint32_t low) {
  return (entry & 0xFF) + (low >= entry >> kLevelStartShift ? 1 : 0);
}

// The pixel of a grey block's sum of clamped `bits`, its stripe's channel at `stripePlace`.
inline std::uint32_t greyPixel(std::int32_t bits, const std::uint64_t* greyLevels, std::uint32_t stripePlace) {
  const std::int32_t bucket = (bits >> kLevelBucketBits) - kFirstGreyBucket;
  const std::uint64_t entry = greyLevels[bucket < 0 ? 0 : bucket];
  const auto low = static_cast<std::uint32_t>(bits) & (kNoLevelStart - 1);
  return levelIn(static_cast<std::uint32_t>(entry), low) * stripePlace |
         levelIn(static_cast<std::uint32_t>(entry >> 32), low) * (kGreyPlaces - stripePlace);
}

// A vector register of `kLanes` floats (the attribute takes no size that
// depends on a template's).
template <std::size_t kLanes>
struct FloatLanes;
template <>
struct FloatLanes<4> {
  typedef float Type __attribute__((vector_size(16)));
};
template <>
struct FloatLanes<8> {
  typedef float Type __attribute__((vector_size(32)));
};

// `kLanes` floats a register; `Pack` puts a block's steps into pixels.
template <std::size_t kLanes, typename Pack>
struct Kernels {
  using Lanes = typename FloatLanes<kLanes>::Type;
  static_assert(sizeof(Lanes) == kLanes * sizeof(float));
  // Output columns made at a time in pass 2, their sums kept in vector
  // registers over all the lines a row adds up (the compiler's own vector
  // code keeps them in memory, or mixes them with single lanes).
  static constexpr std::size_t kVectors = 8;
  static constexpr std::size_t kBlock = kVectors * kLanes;
  static_assert(kColumnBlock % kBlock == 0);

  static void addReach(float* red, std::size_t stride, const float* weights, std::size_t columns, float r, float g,
                       float b) {
    float* green = red + stride;
    float* blue = green + stride;
    for (std::size_t i = 0; i < columns; ++i) {
      red[i] += weights[i] * r;
      green[i] += weights[i] * g;
      blue[i] += weights[i] * b;
    }
  }

  // A block's pixels copied and cleared in vector registers: too few for
  // the string instructions that memcpy and memset become here.
  static void copyPixels(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
    std::size_t x = 0;
    for (; x + kLanes <= count; x += kLanes) {
      Lanes pixels;
      std::memcpy(&pixels, from + x, sizeof pixels);
      std::memcpy(to + x, &pixels, sizeof pixels);
    }
    for (; x < count; ++x) to[x] = from[x];
  }
  static void clearPixels(std::uint32_t* to, std::size_t count) {
    const Lanes black = {};
    std::size_t x = 0;
    for (; x + kLanes <= count; x += kLanes) std::memcpy(to + x, &black, sizeof black);
    for (; x < count; ++x) to[x] = 0;
  }

  static void addGreyReach(float* plane, const float* weights, std::size_t columns, float light) {
    for (std::size_t i = 0; i < columns; ++i) plane[i] += weights[i] * light;
  }

  // The sums of one channel over kMade x kLanes columns from `start`.
  template <std::size_t kMade>
  static void blockSums(const LitLine* const* lit, std::size_t lines, std::size_t channel, std::size_t start,
                        float (&sum)[kMade * kLanes]) {
    Lanes sums[kMade] = {};
    for (std::size_t i = 0; i < lines; ++i) {
      const LitLine line = *lit[i];
      const float* h = line.light + channel * line.channels + start;
      for (std::size_t lanes = 0; lanes < kMade; ++lanes) {
        Lanes light;
        std::memcpy(&light, h + lanes * kLanes, sizeof light);
        sums[lanes] += light * (line.narrow + line.rise * light);
      }
    }
    std::memcpy(sum, sums, sizeof sum);
  }

  // The pixels of kMade x kLanes columns from `start`, `count` of them
  // written. Where every line is grey the three channels' sums are one, and
  // behind the grille the two channels besides the stripe's are alike.
  template <std::size_t kMade>
  static void blockPixels(const DownRow& row, const LitLine* const* lit, std::size_t lines, bool grey,
                          std::size_t start, std::size_t count) {
    std::uint32_t* out = row.out + start;
    float sum[kMade * kLanes];
    if (grey) {
      blockSums<kMade>(lit, lines, 0, start, sum);
      std::int32_t bits[kMade * kLanes];
      for (std::size_t x = 0; x < kMade * kLanes; ++x) bits[x] = greySumBits(sum[x]);
      Pack::packGrey(bits, row.greyLevels, row.stripePlace + start, out, count);
      return;
    }
    std::int32_t bits[3][kMade * kLanes];
    for (std::size_t channel = 0; channel < 3; ++channel) {
      blockSums<kMade>(lit, lines, channel, start, sum);
      const float* mask = row.mask[channel] + start;
      for (std::size_t x = 0; x < kMade * kLanes; ++x) bits[channel][x] = lightBits(sum[x] * mask[x]);
    }
    Pack::pack(bits, row.levels, out, count);
  }

  static void downRow(const DownRow& row) {
    const std::size_t vectorsOfPeriod = (row.period + kLanes - 1) / kLanes;
    const LitLine** lit = row.scratch;
    for (std::size_t start = 0; start < row.width; start += kBlock) {
      const std::size_t count = row.width - start < kBlock ? row.width - start : kBlock;
      std::uint32_t* out = row.out + start;
      // Lines dark across the block add nothing to it (+0 to sums that are
      // never -0), so they are left out.
      std::size_t lines = 0;
      bool repeats = row.period > 0;
      bool grey = true;
      for (std::size_t i = 0; i < row.lines; ++i) {
        const std::uint8_t flags = row.lit[i].blocks[start / kColumnBlock];
        if ((flags & kBlockDark) != 0) continue;
        lit[lines++] = &row.lit[i];
        repeats = repeats && (flags & kBlockRepeats) != 0;
        grey = grey && row.lit[i].channels == 0;
      }
      if (lines == 0) {
        clearPixels(out, count);
        continue;
      }
      // A block whose every line repeats its light every period (a field of
      // one colour): one period made, and repeated as the grille does.
      if (repeats && vectorsOfPeriod <= kVectors / 2 && row.period < count) {
        const std::size_t made = vectorsOfPeriod * kLanes < count ? vectorsOfPeriod * kLanes : count;
        if (vectorsOfPeriod == 1) {
          blockPixels<1>(row, lit, lines, grey, start, made);
        } else if (vectorsOfPeriod == 2) {
          blockPixels<2>(row, lit, lines, grey, start, made);
        } else {
          blockPixels<kVectors / 2>(row, lit, lines, grey, start, made);
        }
        // Repeated in ever longer copies of what is made.
        for (std::size_t copied = row.period; copied < count; copied *= 2) {
          copyPixels(out + copied, out, copied < count - copied ? copied : count - copied);
        }
        continue;
      }
      blockPixels<kVectors>(row, lit, lines, grey, start, count);
    }
  }
};

}  // namespace
}  // namespace velkor::crt
