#include "app/sound/sound_outputs.h"

#include <cstdio>

#include "app/files/output_file.h"
#include "app/sound/song_credits.h"
#include "song_module.h"

namespace velkor {

SoundOutputs::SoundOutputs(const SoundOptions& options, OplPort& port) {
  if (options.wav) {
    synth_.emplace(options.emulator.value_or(kDefaultFileEmulator), options.sampleRate);
    wav_.emplace(*options.wav, options.sampleRate, songWavInfo());
  }
  if (options.vgm) {
    vgm_.emplace(*options.vgm);
    vgm_->setTag(songGd3Tag());
  }
  if (options.dro) dro_.emplace(*options.dro);
  if (synth_) port.addListener(&*synth_);
  if (vgm_) port.addListener(&*vgm_);
  if (dro_) port.addListener(&*dro_);
}

void SoundOutputs::advanceTo(DotTime now) {
  if (!synth_) return;
  samples_.clear();
  synth_->renderUntil(now, samples_);
  wav_->append(samples_);
}

void SoundOutputs::finish(DotTime end) {
  advanceTo(end);
  if (wav_) wav_->finish();
  if (vgm_) vgm_->finish(end);
  if (dro_) dro_->finish(end);
}

void SoundOutputs::publish() {
  if (wav_) wav_->publish();
  if (vgm_) vgm_->publish();
  if (dro_) dro_->publish();
}

}  // namespace velkor
