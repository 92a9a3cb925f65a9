// The CRT look's passes for processors with AVX2 and FMA: 8 floats a
// register, and 8 pixels packed at once from the encoding's buckets by
// gathers. Only called where the processor has both (bestPasses).
#include <immintrin.h>

#include "app/picture/crt_pass_kernels.h"

namespace velkor::crt {

namespace {

// The levels of 8 clamped lights' bits from the buckets (levelOf).
__m256i levelsOf(const std::int32_t* bits, const std::uint32_t* levels) {
  const __m256i lights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits));
  const __m256i buckets = _mm256_max_epi32(
      _mm256_sub_epi32(_mm256_srli_epi32(lights, kLevelBucketBits), _mm256_set1_epi32(kFirstLevelBucket)),
      _mm256_setzero_si256());
  const __m256i entries = _mm256_i32gather_epi32(reinterpret_cast<const int*>(levels), buckets, 4);
  const __m256i low = _mm256_and_si256(lights, _mm256_set1_epi32(static_cast<int>(kNoLevelStart - 1)));
  // One more where the next level has started: + 1 - (start > low).
  const __m256i notStarted = _mm256_cmpgt_epi32(_mm256_srli_epi32(entries, kLevelStartShift), low);
  return _mm256_add_epi32(_mm256_and_si256(entries, _mm256_set1_epi32(0xFF)),
                          _mm256_add_epi32(_mm256_set1_epi32(1), notStarted));
}

struct PackByGathers {
  template <std::size_t kBlock>
  static void pack(const std::int32_t (&bits)[3][kBlock], const std::uint32_t* levels, std::uint32_t* out,
                   std::size_t count) {
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
      const __m256i red = levelsOf(&bits[0][x], levels);
      const __m256i green = levelsOf(&bits[1][x], levels);
      const __m256i blue = levelsOf(&bits[2][x], levels);
      const __m256i pixels =
          _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    for (; x < count; ++x) {
      out[x] = levelOf(bits[0][x], levels) << 16 | levelOf(bits[1][x], levels) << 8 | levelOf(bits[2][x], levels);
    }
  }
  template <std::size_t kBlock>
  static void packGrey(const std::int32_t (&bits)[2][kBlock], const std::uint32_t* levels,
                       const std::uint32_t* stripePlace, std::uint32_t* out, std::size_t count) {
    const __m256i places = _mm256_set1_epi32(static_cast<int>(kGreyPlaces));
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
      const __m256i stripe = levelsOf(&bits[0][x], levels);
      const __m256i others = levelsOf(&bits[1][x], levels);
      const __m256i place = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripePlace + x));
      const __m256i pixels = _mm256_or_si256(_mm256_mullo_epi32(stripe, place),
                                             _mm256_mullo_epi32(others, _mm256_sub_epi32(places, place)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    for (; x < count; ++x) {
      out[x] = levelOf(bits[0][x], levels) * stripePlace[x] | levelOf(bits[1][x], levels) * (kGreyPlaces - stripePlace[x]);
    }
  }
};

using Avx2 = Kernels<8, PackByGathers>;

}  // namespace

Passes avx2Passes() { return {Avx2::addReach, Avx2::addGreyReach, Avx2::downRow, "AVX2 and FMA"}; }

}  // namespace velkor::crt
