// The files a run makes of the AdLib card's sound: the synthesiser's output
// as WAV, the register writes as VGM and DRO captures. Each file appears
// whole when the run completes, or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/cli/sound_options.h"
#include "app/sound/formats/dro_writer.h"
#include "app/sound/formats/vgm_writer.h"
#include "app/sound/formats/wav_writer.h"
#include "app/sound/opl_synth.h"
#include "platform/opl_port.h"

namespace velkor {

class SoundOutputs {
 public:
  // Creates the files asked for, to be made of the writes at `port` (which
  // must outlive them); throws std::runtime_error naming a path that cannot
  // be created.
  SoundOutputs(const SoundOptions& options, OplPort& port);
  SoundOutputs(const SoundOutputs&) = delete;
  SoundOutputs& operator=(const SoundOutputs&) = delete;

  // Renders the sound up to `now`, as at the end of every frame.
  void advanceTo(DotTime now);
  // Renders up to `end` and writes every file out under its temporary
  // name; throws std::runtime_error on failure.
  void finish(DotTime end);
  // Renames every finished file into place; throws std::runtime_error.
  void publish();

 private:
  std::optional<OplSynth> synth_;
  std::optional<WavWriter> wav_;
  std::optional<VgmWriter> vgm_;
  std::optional<DroWriter> dro_;
  std::vector<std::int16_t> samples_;
};

}  // namespace velkor
