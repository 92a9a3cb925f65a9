// Films of the show, encoded by the ffmpeg program from raw frames and 16-bit
// stereo samples written to it through two pipes, the frames spliced rather
// than copied (SplicedFrames): H.264 video with AAC sound in MP4 or Matroska,
// VP9 with Opus in WebM, or for masters lossless RGB video with lossless
// sound: FFV1 with FLAC in Matroska, H.264 with ALAC in MP4; or an upload
// for video sites, H.264 High and AAC-LC in MP4 as they recommend. The
// pictures come ready in the encoder's own colour format (FilmPicture),
// which spares ffmpeg a conversion. The film runs at the adapter's exact
// rate of 25,175,000 / 359,200 frames per second, or at the film's own; its
// sound is 48 kHz, resampled by ffmpeg where the samples come at another
// rate. A film brought to a loudness is made in two steps: the picture
// encoded with the sound as it is into a temporary file beside the film,
// then the picture copied and the sound encoded at the level's gain into
// the film. The file appears whole when finish() succeeds, or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/output_file.h"
#include "app/film/child_process.h"
#include "app/film/film_picture.h"
#include "app/film/film_settings.h"
#include "app/film/spliced_frames.h"
#include "app/sound/sound_level.h"
#include "platform/vga/frame.h"

namespace velkor {

// A film that cannot be made or completed.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FilmFormat {
  FilmKind kind = FilmKind::Mp4;
  bool lossless = false;        // Matroska or MP4 only
  unsigned framesPerSecond = 0;  // 0: the adapter's own
  bool forUpload = false;       // MP4 only
};

class VideoRecorder {
 public:
  static constexpr unsigned kFilmSampleRate = 48'000;

  // Starts ffmpeg writing to a temporary file beside `path`; the sound is
  // brought to `level` where one is given. Throws RecordingError if ffmpeg
  // is missing or the file cannot be created.
  VideoRecorder(std::filesystem::path path, FilmShape shape, unsigned sampleRate, FilmFormat format,
                std::unique_ptr<SoundLevel> level = nullptr);
  ~VideoRecorder();  // an unfinished film is abandoned: ffmpeg stopped, no file left
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Interleaved left/right samples, following those given before.
  void addSamples(std::span<const std::int16_t> samples);
  // The next frame of the film, with the inspector of `inspection` where
  // the shape has one. Throws RecordingError if ffmpeg fails.
  void addFrame(const Frame& frame, const Inspection* inspection = nullptr);
  // Ends both streams and waits for ffmpeg to complete the file, still
  // under its temporary name; throws RecordingError on failure.
  void finish();
  // Renames a finished film into place; throws RecordingError.
  void publish();

  std::uint64_t framesAdded() const { return frames_; }

 private:
  // Writes until the pending video (and, with `allSound`, all pending
  // sound) is taken, giving ffmpeg sound whenever it wants some meanwhile,
  // so that neither pipe can wait on the other.
  void pump(bool allSound);
  // Waits for ffmpeg to end, watching that it goes on writing `file`.
  void waitForFfmpeg(const OutputFile& file);
  // The second step of a film brought to a loudness.
  void levelSound();
  [[noreturn]] void fail(const std::string& what);

  std::optional<OutputFile> film_;
  std::optional<OutputFile> unlevelled_;  // the first step of a film brought to a loudness
  FilmFormat format_;
  std::unique_ptr<SoundLevel> level_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  FilmPicture picture_;
  std::optional<SplicedFrames> frameRing_;  // made for the first frame's size
  std::span<const std::uint8_t> pendingVideo_;
  std::vector<std::uint8_t> pendingSound_;
  std::size_t soundSent_ = 0;
  std::uint64_t frames_ = 0;
  bool killed_ = false;  // ffmpeg was stopped for taking no input
};

}  // namespace velkor
