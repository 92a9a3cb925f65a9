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
  // Each bucket's entry read as 64 bits, four pixels a gather: both halves'
  // levels at once, then the stripe's and the others' taken apart.
  template <std::size_t kBlock>
  static void packGrey(const std::int32_t (&bits)[kBlock], const std::uint64_t* greyLevels,
                       const std::uint32_t* stripePlace, std::uint32_t* out, std::size_t count) {
    const auto* table = reinterpret_cast<const long long*>(greyLevels);
    const __m256i places = _mm256_set1_epi32(static_cast<int>(kGreyPlaces));
    const auto levelsIn = [](__m256i entries, __m256i low) {
      const __m256i notStarted = _mm256_cmpgt_epi32(_mm256_srli_epi32(entries, kLevelStartShift), low);
      return _mm256_add_epi32(_mm256_and_si256(entries, _mm256_set1_epi32(0xFF)),
                              _mm256_add_epi32(_mm256_set1_epi32(1), notStarted));
    };
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
      const __m256i sums = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&bits[x]));
      const __m256i buckets = _mm256_max_epi32(
          _mm256_sub_epi32(_mm256_srli_epi32(sums, kLevelBucketBits), _mm256_set1_epi32(kFirstGreyBucket)),
          _mm256_setzero_si256());
      const __m256i low = _mm256_and_si256(sums, _mm256_set1_epi32(static_cast<int>(kNoLevelStart - 1)));
      // Pixels 0 to 3 and 4 to 7, each the stripe's level then the others'.
      const __m256i first = levelsIn(_mm256_i32gather_epi64(table, _mm256_castsi256_si128(buckets), 8),
                                     _mm256_permutevar8x32_epi32(low, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
      const __m256i second = levelsIn(_mm256_i32gather_epi64(table, _mm256_extracti128_si256(buckets, 1), 8),
                                      _mm256_permutevar8x32_epi32(low, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
      // The even lanes of both, then the odd, in the pixels' order.
      const auto lanes = [&](int pick) {
        const __m256 mixed =
            pick == 0
                ? _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(2, 0, 2, 0))
                : _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(3, 1, 3, 1));
        return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), _MM_SHUFFLE(3, 1, 2, 0));
      };
      const __m256i place = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripePlace + x));
      const __m256i pixels = _mm256_or_si256(_mm256_mullo_epi32(lanes(0), place),
                                             _mm256_mullo_epi32(lanes(1), _mm256_sub_epi32(places, place)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    for (; x < count; ++x) out[x] = greyPixel(bits[x], greyLevels, stripePlace[x]);
  }
};

using Avx2 = Kernels<8, PackByGathers>;

}  // namespace

Passes avx2Passes() { return {Avx2::addReach, Avx2::addGreyReach, Avx2::downRow, "AVX2 and FMA"}; }

}  // namespace velkor::crt
