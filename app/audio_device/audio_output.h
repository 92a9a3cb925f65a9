// The host's default sound device, through SDL, fed from an AudioRing. The
// device pulls 10 ms at a time; before each push the ring holds about 15 ms,
// enough to ride out the device's pulls and the host's wake-up jitter
// between two frames, and after it about 15 ms more: some 40 ms from a
// sample's making to its sound. Since the device's clock and the host's
// never quite agree, each push is stretched by up to half a percent to hold
// the ring at that level; should it stay 5 ms above it all the same (a
// device clock far off the mark), the excess is dropped. Records the latency of every push (how
// long its last sample waits before it is heard) and the underruns.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/audio_device/audio_ring.h"
#include "app/audio_device/drift_resampler.h"

namespace velkor {

class AudioOutput {
 public:
  // Opens the default device, at 48 kHz or whatever rate it offers; throws
  // std::runtime_error with the reason when there is none.
  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  unsigned sampleRate() const { return sampleRate_; }
  SDL_AudioDeviceID device() const { return device_; }

  // Interleaved stereo samples; the first push starts playback.
  void push(std::span<const std::int16_t> samples);
  // Starts again from the lead, dropping what was queued and the stretch's
  // last frame: for when the show's schedule has started again after a
  // stall, or the show has jumped to another moment.
  void restart();
  // The show's sound is all pushed: what is queued plays out, and the
  // silence after it counts as no underrun.
  void endOfSound();
  // Holds the device where it is, what is queued kept, and lets it go on.
  void pause();
  void resume();

  std::string summary() const;

 private:
  static void pullCallback(void* self, Uint8* stream, int length);
  double stretchFor(std::size_t queuedFrames);

  AudioRing ring_;
  DriftResampler resampler_;
  std::vector<std::int16_t> stretched_;
  SDL_AudioDeviceID device_ = 0;
  unsigned sampleRate_ = 0;
  unsigned deviceBufferFrames_ = 0;
  bool playing_ = false;
  double smoothedLevel_ = 0.0;
  std::uint64_t pushes_ = 0;
  double latencySumMs_ = 0.0;
  double latencyMaxMs_ = 0.0;
  double stretchLowest_ = 1.0;
  double stretchHighest_ = 1.0;
};

}  // namespace velkor
