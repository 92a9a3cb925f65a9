// The CRT look's passes for processors with AVX2 and FMA: 8 floats a
// register, and 8 pixels packed at once from the encoding's table by
// gathers. Only called where the processor has both (bestPasses).
#include <immintrin.h>

#include "app/picture/crt_pass_kernels.h"

namespace velkor::crt {

namespace {

struct PackByGathers {
  template <std::size_t kBlock>
  static void pack(const std::int32_t (&steps)[3][kBlock], const std::uint32_t* encoded, std::uint32_t* out,
                   std::size_t count) {
    const auto* table = reinterpret_cast<const int*>(encoded);
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
      const auto steps8 = [&](std::size_t channel) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&steps[channel][x]));
      };
      const __m256i red = _mm256_i32gather_epi32(table, steps8(0), 4);
      const __m256i green = _mm256_i32gather_epi32(table, steps8(1), 4);
      const __m256i blue = _mm256_i32gather_epi32(table, steps8(2), 4);
      const __m256i pixels =
          _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    for (; x < count; ++x) {
      out[x] = encoded[steps[0][x]] << 16 | encoded[steps[1][x]] << 8 | encoded[steps[2][x]];
    }
  }
  template <std::size_t kBlock>
  static void packGrey(const std::int32_t (&steps)[2][kBlock], const std::uint32_t* encoded,
                       const std::uint32_t* stripePlace, std::uint32_t* out, std::size_t count) {
    const auto* table = reinterpret_cast<const int*>(encoded);
    const __m256i places = _mm256_set1_epi32(static_cast<int>(kGreyPlaces));
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
      const __m256i stripe = _mm256_i32gather_epi32(
          table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&steps[0][x])), 4);
      const __m256i others = _mm256_i32gather_epi32(
          table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&steps[1][x])), 4);
      const __m256i place = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripePlace + x));
      const __m256i pixels = _mm256_or_si256(_mm256_mullo_epi32(stripe, place),
                                             _mm256_mullo_epi32(others, _mm256_sub_epi32(places, place)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    for (; x < count; ++x) {
      out[x] = encoded[steps[0][x]] * stripePlace[x] | encoded[steps[1][x]] * (kGreyPlaces - stripePlace[x]);
    }
  }
};

using Avx2 = Kernels<8, PackByGathers>;

}  // namespace

Passes avx2Passes() { return {Avx2::addReach, Avx2::addGreyReach, Avx2::downRow, "AVX2 and FMA"}; }

}  // namespace velkor::crt
