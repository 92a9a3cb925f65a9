#include "app/audio_device/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/audio_device/alsa_messages.h"

namespace velkor {

namespace {

constexpr int kPreferredRate = 48'000;
constexpr unsigned kDeviceBufferMs = 10;
constexpr unsigned kLeadMs = 15;
// A queue that stays this far above the lead, stretching notwithstanding, is
// cut back to the lead and the frame just pushed.
constexpr unsigned kExcessMs = 5;
constexpr unsigned kRingMs = 1'000;
constexpr double kLargestStretch = 0.005;
// How fast the measured level follows the queue: about 50 pushes.
constexpr double kLevelSmoothing = 0.02;

std::size_t framesIn(unsigned milliseconds, unsigned rate) { return std::size_t{rate} * milliseconds / 1000; }

}  // namespace

AudioOutput::AudioOutput() : ring_(framesIn(kRingMs, kPreferredRate)) {
  silenceAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(SDL_GetError());
  SDL_AudioSpec wanted{};
  wanted.freq = kPreferredRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(framesIn(kDeviceBufferMs, kPreferredRate));
  wanted.callback = &AudioOutput::pullCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error(reason);
  }
  sampleRate_ = static_cast<unsigned>(obtained.freq);
  deviceBufferFrames_ = obtained.samples;
  ring_ = AudioRing(framesIn(kRingMs, sampleRate_));
}

AudioOutput::~AudioOutput() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double AudioOutput::stretchFor(std::size_t queuedFrames) {
  const auto level = static_cast<double>(queuedFrames);
  smoothedLevel_ = pushes_ == 0 ? level : smoothedLevel_ + kLevelSmoothing * (level - smoothedLevel_);
  const auto target = static_cast<double>(framesIn(kLeadMs, sampleRate_));
  const double stretch =
      1.0 + std::clamp(kLargestStretch * (target - smoothedLevel_) / target, -kLargestStretch, kLargestStretch);
  stretchLowest_ = std::min(stretchLowest_, stretch);
  stretchHighest_ = std::max(stretchHighest_, stretch);
  return stretch;
}

void AudioOutput::push(std::span<const std::int16_t> samples) {
  SDL_LockAudioDevice(device_);
  if (!playing_) ring_.restart(framesIn(kLeadMs, sampleRate_));
  const std::size_t queued = ring_.queuedFrames();
  SDL_UnlockAudioDevice(device_);

  stretched_.clear();
  resampler_.resample(samples, stretchFor(queued), stretched_);

  SDL_LockAudioDevice(device_);
  ring_.push(stretched_);
  const auto lead = framesIn(kLeadMs, sampleRate_);
  if (smoothedLevel_ > static_cast<double>(lead + framesIn(kExcessMs, sampleRate_))) {
    ring_.trimTo(lead + stretched_.size() / 2);
    smoothedLevel_ = static_cast<double>(lead);
  }
  const std::size_t waiting = ring_.queuedFrames() + deviceBufferFrames_;
  SDL_UnlockAudioDevice(device_);

  const double latencyMs = 1000.0 * static_cast<double>(waiting) / sampleRate_;
  ++pushes_;
  latencySumMs_ += latencyMs;
  latencyMaxMs_ = std::max(latencyMaxMs_, latencyMs);
  if (!playing_) {
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
  }
}

void AudioOutput::restart() {
  SDL_LockAudioDevice(device_);
  ring_.restart(framesIn(kLeadMs, sampleRate_));
  SDL_UnlockAudioDevice(device_);
  resampler_ = DriftResampler{};
}

void AudioOutput::endOfSound() {
  SDL_LockAudioDevice(device_);
  ring_.endOfSound();
  SDL_UnlockAudioDevice(device_);
}

void AudioOutput::pause() { SDL_PauseAudioDevice(device_, 1); }

void AudioOutput::resume() {
  if (playing_) SDL_PauseAudioDevice(device_, 0);
}

std::string AudioOutput::summary() const {
  SDL_LockAudioDevice(device_);
  const std::uint64_t underruns = ring_.underruns();
  const std::uint64_t dropped = ring_.droppedFrames();
  SDL_UnlockAudioDevice(device_);
  char text[320];
  std::snprintf(text, sizeof text,
                "%u Hz, %u-frame device buffer (%s driver); latency %.1f ms mean, %.1f ms at most; "
                "%llu underruns, %llu frames dropped; stretched by %+.3f..%+.3f %%",
                sampleRate_, deviceBufferFrames_, SDL_GetCurrentAudioDriver(),
                pushes_ ? latencySumMs_ / static_cast<double>(pushes_) : 0.0, latencyMaxMs_,
                static_cast<unsigned long long>(underruns), static_cast<unsigned long long>(dropped),
                100.0 * (stretchLowest_ - 1.0), 100.0 * (stretchHighest_ - 1.0));
  return text;
}

void AudioOutput::pullCallback(void* self, Uint8* stream, int length) {
  auto* output = static_cast<AudioOutput*>(self);
  output->ring_.pull(
      {reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / sizeof(std::int16_t)});
}

}  // namespace velkor
