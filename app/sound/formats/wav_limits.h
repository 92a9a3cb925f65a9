// How much sound a WAV file holds: kept apart from the writer so that the
// command line can refuse a run too long for one before it starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkor {

// What one sample frame (left and right, 16 bits each) takes, and the most
// sound a WAV file's 32-bit sizes can describe with its header and an INFO
// chunk of up to kWavInfoBytesMax.
inline constexpr unsigned kWavBytesPerSampleFrame = 4;
inline constexpr std::uint64_t kWavHeaderBytes = 44;
inline constexpr std::uint64_t kWavInfoBytesMax = 512;
inline constexpr std::uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8) - kWavInfoBytesMax;
// As messages name the limit.
inline constexpr std::string_view kWavMostSound = "the 4 GiB a WAV file holds";

// Whether a WAV file holds that many sample frames.
constexpr bool wavHolds(std::uint64_t sampleFrames) {
  return sampleFrames <= kWavMaxDataBytes / kWavBytesPerSampleFrame;
}

}  // namespace velkor
