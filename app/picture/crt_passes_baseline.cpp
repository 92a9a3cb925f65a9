// The CRT look's passes for any processor of the build's kind (on x86-64,
// SSE2): 4 floats a register, each pixel packed from the encoding's table
// one channel at a time. And the choice of the best passes at hand.
#include "app/picture/crt_pass_kernels.h"

namespace velkor::crt {

namespace {

struct PackEach {
  template <std::size_t kBlock>
  static void pack(const std::int32_t (&bits)[3][kBlock], const std::uint32_t* levels, std::uint32_t* out,
                   std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) {
      out[x] = levelOf(bits[0][x], levels) << 16 | levelOf(bits[1][x], levels) << 8 | levelOf(bits[2][x], levels);
    }
  }
  // From a grey block's sums.
  template <std::size_t kBlock>
  static void packGrey(const std::int32_t (&bits)[kBlock], const std::uint64_t* greyLevels,
                       const std::uint32_t* stripePlace, std::uint32_t* out, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) out[x] = greyPixel(bits[x], greyLevels, stripePlace[x]);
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
