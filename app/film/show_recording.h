// The show filmed as it runs, for either front end: a synthesiser of its own
// renders the AdLib card's sound at the film's rate (or at the rate the
// emulator's other chips in the program run at, where they must share one;
// ffmpeg brings it to the film's), and each finished frame goes into the
// film with the sound up to its time, retimed to the film's own frame rate
// where it has one. Sound and picture both follow the machine's clock, so
// they stay in step however long the film.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/film/film_retiming.h"
#include "app/film/film_settings.h"
#include "app/film/video_recorder.h"
#include "app/picture/picture_look.h"
#include "app/sound/opl_synth.h"
#include "app/sound/sound_settings.h"
#include "platform/opl_port.h"
#include "platform/vga/frame.h"

namespace velkor {

class ShowRecording {
 public:
  // Starts ffmpeg on the film at `path`, of the kind its name says, made as
  // `film` says with the picture drawn in `look` and the sound made as
  // `sound` says; throws RecordingError if it cannot. `port` must outlive
  // the recording. The film starts at `start`, the picture of its first
  // frame and the sound from then on.
  ShowRecording(const std::filesystem::path& path, const FilmSettings& film, const PictureLook& look,
                const SoundSettings& sound, OplPort& port, DotTime start = 0);
  ShowRecording(const ShowRecording&) = delete;
  ShowRecording& operator=(const ShowRecording&) = delete;

  // `frame` has just been finished: it goes in with the sound up to its end,
  // and the inspector of `inspection` beside it where the look has one.
  void frameDone(const Frame& frame, const Inspection* inspection = nullptr);
  // The last frame again for `frames` more frames, with the sound going on.
  void holdLastFrame(std::uint64_t frames);
  // Adds the sound up to the end of the last film frame's period and
  // completes the film; throws RecordingError on failure.
  void finish();
  // Renames the finished film into place; throws RecordingError.
  void publish();

 private:
  void addFrame(const Frame& frame, const Inspection* inspection);

  unsigned soundRate_;
  OplSynth synth_;
  VideoRecorder recorder_;
  FilmRetiming retiming_;
  std::vector<std::int16_t> samples_;
  Frame last_;
  std::optional<Inspection> lastInspection_;
  DotTime start_;
};

}  // namespace velkor
