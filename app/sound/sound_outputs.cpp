#include "app/sound/sound_outputs.h"

#include <cstdio>
#include <stdexcept>

#include "app/files/output_file.h"
#include "song_module.h"

namespace velkor {

SoundOutputs::SoundOutputs(const SoundOptions& options) {
  if (options.wav) {
    synth_.emplace(options.emulator.value_or(kDefaultFileEmulator), options.sampleRate);
    wav_.emplace(*options.wav, options.sampleRate);
  }
  if (options.vgm) vgm_.emplace(*options.vgm);
  if (options.dro) dro_.emplace(*options.dro);
}

void SoundOutputs::attach(OplPort& port) {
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

void SoundOutputs::commit(DotTime end) {
  advanceTo(end);
  if (wav_) wav_->commit();
  if (vgm_) vgm_->commit(end);
  if (dro_) dro_->commit(end);
}

int runSongExport(const std::filesystem::path& path) {
  try {
    OutputFile file(path);
    std::fwrite(SongModule.data(), 1, SongModule.size(), file.stream());
    file.commit();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
  return 0;
}

}  // namespace velkor
