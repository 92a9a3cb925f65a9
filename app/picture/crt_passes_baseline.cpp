// The CRT look's passes for any processor of the build's kind (on x86-64,
// SSE2): 4 floats a register, each pixel packed from the encoding's table
// one channel at a time. And the choice of the best passes at hand.
#include "app/picture/crt_pass_kernels.h"

namespace velkor::crt {

namespace {

struct PackEach {
  template <std::size_t kBlock>
  static void pack(const std::int32_t (&steps)[3][kBlock], const std::uint32_t* encoded, std::uint32_t* out,
                   std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) {
      out[x] = encoded[steps[0][x]] << 16 | encoded[steps[1][x]] << 8 | encoded[steps[2][x]];
    }
  }
  // From the steps of a grey block's stripe channel and of the other two.
  template <std::size_t kBlock>
  static void packGrey(const std::int32_t (&steps)[2][kBlock], const std::uint32_t* encoded,
                       const std::uint32_t* stripePlace, std::uint32_t* out, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) {
      out[x] = encoded[steps[0][x]] * stripePlace[x] | encoded[steps[1][x]] * (kGreyPlaces - stripePlace[x]);
    }
  }
};

using Baseline = Kernels<4, PackEach>;

}  // namespace

Passes baselinePasses() { return {Baseline::addReach, Baseline::addGreyReach, Baseline::downRow, "baseline"}; }

#ifndef VELKOR_CRT_AVX2
Passes avx2Passes() { return {nullptr, nullptr, nullptr, "AVX2 and FMA, not in this build"}; }
#endif

const Passes& bestPasses() {
  static const Passes best = [] {
#ifdef VELKOR_CRT_AVX2
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return avx2Passes();
#endif
    return baselinePasses();
  }();
  return best;
}

}  // namespace velkor::crt
