// The CRT look's two passes at their innermost, built for any processor of
// the build's kind (4 floats a vector register: SSE2 on x86-64, SIMD128 in
// WebAssembly) and on x86-64 also for processors with AVX2 and FMA (8 a
// register, the encoding's levels read by gathers); CrtLook takes the best
// the processor has, once. Both make the same sums in the same order, so
// their pictures are the same to the bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velkor::crt {

// Output columns of a block whose lines pass 1 notes (kBlockRepeats,
// kBlockDark): a multiple of every build's block of pass 2.
inline constexpr std::size_t kColumnBlock = 64;
// Steps of the display's encoding, by the square root of the light: fine
// enough that no output level is off by more than a fraction near black.
inline constexpr int kEncodeSteps = 4096;

// The same encoding as the passes read it, without a square root: by the
// bits of the light's float (clamped to 0..1, read as an integer, which
// keeps their order), in buckets of 2^16 patterns (7 bits of mantissa),
// narrower than any level's span in light, so that a level starts at most
// once in each. A bucket's entry is its first pattern's level and, shifted
// by kLevelStartShift, the low bits of the pattern where the next level
// starts in it (kNoLevelStart: none). The buckets start at 2^-24, below
// which every light is black.
inline constexpr int kLevelBucketBits = 16;
inline constexpr std::int32_t kFirstLevelBucket = (127 - 24) << 7;
inline constexpr std::int32_t kLightOneBits = 0x3F800000;  // 1.0f
inline constexpr std::size_t kLevelBuckets = (kLightOneBits >> kLevelBucketBits) - kFirstLevelBucket + 1;
inline constexpr int kLevelStartShift = 8;
inline constexpr std::uint32_t kNoLevelStart = 1u << kLevelBucketBits;
// A grey block's sums (before the grille) encoded the same way for the
// stripe's channel and the other two at once: in the low and the high half
// of an entry, each as above. Its buckets start at 2^-21, below which both
// are black, and end at 1.25, from which both are white.
inline constexpr std::int32_t kFirstGreyBucket = (127 - 21) << 7;
inline constexpr std::int32_t kGreyTopBits = 0x3FA00000;  // 1.25f
inline constexpr std::size_t kGreyBuckets = (kGreyTopBits >> kLevelBucketBits) - kFirstGreyBucket + 1;

// A line that a row of pass 2 adds up: its light, and the beam's weights
// for the row, narrow and from narrow to wide.
struct LitLine {
  // The red plane; green and blue follow, `channels` apart: 0 for a grey
  // line, whose channels are the same and kept once.
  const float* light;
  std::size_t channels;
  float narrow;
  float rise;
  // Per block of columns, what its light is across the block in every
  // channel: the flags below.
  const std::uint8_t* blocks;
};

// The light repeats every `period` columns across the block.
inline constexpr std::uint8_t kBlockRepeats = 1;
// The light is zero across the block: the line adds nothing there.
inline constexpr std::uint8_t kBlockDark = 2;

// A pixel's three channels' places, one each: 0x010101.
inline constexpr std::uint32_t kGreyPlaces = 1u << 16 | 1u << 8 | 1u;

// One row of pass 2.
struct DownRow {
  const LitLine* lit;
  std::size_t lines;
  const float* mask[3];  // the grille per channel, per column, repeating every `period`
  // For blocks of grey lines, whose two channels besides the stripe's are
  // alike behind the grille: per column the place in a pixel of its
  // stripe's channel, and the encoding of their sums (kGreyBuckets entries).
  const std::uint32_t* stripePlace;
  const std::uint64_t* greyLevels;
  std::size_t width;
  std::size_t period;           // columns; at most kColumnBlock / 2
  const std::uint32_t* levels;  // the encoding of the lights, kLevelBuckets entries
  std::uint32_t* out;
  const LitLine** scratch;  // room for `lines`
};

struct Passes {
  // Pass 1, a source pixel's reach: adds weights[i] times r, g and b to
  // column i of the three planes, `stride` apart, from `red`.
  void (*addReach)(float* red, std::size_t stride, const float* weights, std::size_t columns, float r, float g,
                   float b);
  // The same for a grey pixel of a grey line, into its one plane.
  void (*addGreyReach)(float* plane, const float* weights, std::size_t columns, float light);
  // Pass 2 of a row into `row.out`.
  void (*downRow)(const DownRow& row);
  const char* name;
};

Passes baselinePasses();
// Null functions where the build has none (not for x86-64).
Passes avx2Passes();
// The best this processor can run, chosen once.
const Passes& bestPasses();

}  // namespace velkor::crt
