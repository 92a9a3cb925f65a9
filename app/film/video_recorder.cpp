#include "app/film/video_recorder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/quoting/quoted.h"
#include "app/sound/song_credits.h"
#include "platform/clock.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr int kVideoPipe = 0;
constexpr int kSoundPipe = 1;
constexpr int kFilmDescriptor = ChildProcess::kFirstPipeDescriptor + 2;
constexpr int kPollMilliseconds = 1000;
constexpr std::chrono::seconds kStallLimit{20};
constexpr std::chrono::milliseconds kFinishPoll{20};

// YouTube's recommended video bitrates for SDR uploads, by the picture's
// lines, in kb/s: at standard frame rates (24 to 30) and at high ones (48
// to 60), the lower figure where a range is given (2160 lines: 35-45 and
// 53-68 Mb/s).
struct UploadBitrate {
  int lines;
  unsigned standardRate;
  unsigned highRate;
};
constexpr std::array kUploadBitrates{
    UploadBitrate{2160, 35'000, 53'000}, UploadBitrate{1440, 16'000, 24'000}, UploadBitrate{1080, 8'000, 12'000},
    UploadBitrate{720, 5'000, 7'500},    UploadBitrate{480, 2'500, 4'000},    UploadBitrate{360, 1'000, 1'500},
};
// From this rate on a film counts as of a high frame rate.
constexpr unsigned kHighFrameRate = 48;
// The upload's sound, as recommended for stereo.
constexpr std::string_view kUploadSoundBitrate = "384k";
// The B-frames in a row that the sites recommend, and the frames the
// encoder holds back for them: the first picture comes that much after the
// first sound in an MP4 without an edit list.
constexpr unsigned kUploadBFrames = 2;
constexpr unsigned kUploadPictureDelayFrames = 2;
// The silent samples that AAC's encoder puts before the sound.
constexpr unsigned kAacPrimingSamples = 1024;

std::string framesPerSecondOf(FilmFormat format) {
  if (format.framesPerSecond != 0) return std::to_string(format.framesPerSecond);
  return std::to_string(kDotClockHz) + "/" + std::to_string(VideoTiming::kDotsPerFrame);
}

double framesPerSecondValue(FilmFormat format) {
  return format.framesPerSecond != 0 ? format.framesPerSecond
                                     : static_cast<double>(kDotClockHz) / VideoTiming::kDotsPerFrame;
}

unsigned uploadBitrate(int lines, FilmFormat format) {
  const bool high = framesPerSecondValue(format) >= kHighFrameRate;
  for (const UploadBitrate& row : kUploadBitrates) {
    if (lines >= row.lines) return high ? row.highRate : row.standardRate;
  }
  return high ? kUploadBitrates.back().highRate : kUploadBitrates.back().standardRate;
}

void append(std::vector<std::string>& arguments, std::initializer_list<std::string> more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
}

// What ffmpeg makes of the frames for each kind of film.
std::vector<std::string> videoArguments(FilmFormat format, PictureSize size) {
  const std::vector<std::string> studioColour = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                                 "-color_trc",  "bt709", "-color_range",     "tv"};
  std::vector<std::string> arguments;
  if (format.lossless && format.kind == FilmKind::Matroska) {
    // Every frame a key frame, so that any frame of a master can be cut at.
    append(arguments, {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1"});
    return arguments;
  }
  if (format.lossless) {
    append(arguments, {"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0"});
    return arguments;
  }
  if (format.kind == FilmKind::WebM) {
    // libvpx's real-time speed 6, tuned for screen content, at CRF 10 keeps
    // the text's pixel columns as crisp as the H.264 film's at about 1.3 times
    // its size, in about the show's own time; faster speeds or higher CRFs
    // smear the columns, and the "good" deadline takes four times as long for
    // larger files.
    append(arguments, {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "6", "-tune-content", "screen",
                       "-row-mt", "1", "-crf", "10", "-b:v", "0"});
  } else if (format.forUpload) {
    // A closed GOP of half a second, at a steady length (no extra key
    // frames at changes of scene). x264's fastest preset, which alone keeps
    // 2160 lines at 60 frames a second well ahead of real time, with what
    // the sites ask for put back: CABAC, B-frames and High's 8x8 transform.
    const std::string gop = std::to_string(std::lround(framesPerSecondValue(format) / 2));
    // Square pixels, said outright: the film is 16:9 as the sites show it.
    append(arguments, {"-c:v", "libx264", "-preset", "ultrafast", "-x264-params", "cabac=1:8x8dct=1", "-profile:v",
                       "high", "-bf", std::to_string(kUploadBFrames), "-g", gop, "-keyint_min", gop, "-sc_threshold",
                       "0", "-flags", "+cgop", "-b:v", std::to_string(uploadBitrate(size.height, format)) + "k",
                       "-aspect", std::to_string(size.width) + ":" + std::to_string(size.height)});
  } else {
    append(arguments, {"-c:v", "libx264", "-preset", "superfast", "-x264-params", "bframes=0", "-crf", "18"});
  }
  arguments.insert(arguments.end(), studioColour.begin(), studioColour.end());
  return arguments;
}

// What ffmpeg makes of the sound for each kind of film.
std::vector<std::string> soundArguments(FilmFormat format) {
  if (format.lossless) return {"-c:a", format.kind == FilmKind::Matroska ? "flac" : "alac"};
  if (format.kind == FilmKind::WebM) return {"-c:a", "libopus", "-b:a", "160k"};
  if (format.forUpload) {
    // The fast coder, as the other films have it: the default one takes
    // three times as long, and with the sound levelled after the picture
    // that time is no longer hidden behind the picture's.
    return {"-c:a",  "aac", "-aac_coder", "fast", "-profile:a", "aac_low", "-b:a", std::string(kUploadSoundBitrate),
            "-ac", "2"};
  }
  return {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"};
}

// What ffmpeg does to the sound before encoding it: the level's gain, and
// in an upload the sound held back to the first picture (its MP4 has no
// edit list to say where each begins).
std::string soundFilter(FilmFormat format, double gain) {
  char volume[64];
  std::snprintf(volume, sizeof volume, "volume=%.9f:precision=double", gain);
  std::string filter = volume;
  if (format.forUpload) {
    const auto pictureDelay = std::lround(kUploadPictureDelayFrames * VideoRecorder::kFilmSampleRate /
                                          framesPerSecondValue(format));
    const long delay = std::max(0L, pictureDelay - static_cast<long>(kAacPrimingSamples));
    filter += ",adelay=" + std::to_string(delay) + "S:all=1";
  }
  return filter;
}

std::vector<std::string> containerArguments(FilmFormat format) {
  switch (format.kind) {
    case FilmKind::Mp4:
      if (format.forUpload) return {"-movflags", "+faststart", "-use_editlist", "0", "-f", "mp4"};
      return {"-movflags", "+faststart", "-f", "mp4"};
    case FilmKind::Matroska:
      return {"-f", "matroska"};
    case FilmKind::WebM:
      return {"-f", "webm"};
  }
  return {};
}

// The film's title, artist and year (and the production it belongs to), as
// the song's own files give them.
std::vector<std::string> metadataArguments() {
  const SongCredits& credits = songCredits();
  return {"-metadata", "title=" + credits.title, "-metadata", "artist=" + credits.artist,
          "-metadata", "date=" + credits.year,   "-metadata", "album=" + credits.intro};
}

std::vector<std::string> ffmpegStart() {
  return {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y"};
}

// The file handed to ffmpeg at `descriptor`, created by us and handed over
// open, so that ffmpeg writes or reads the very file we made whatever is
// done meanwhile to names in its folder. It reopens the file (to move an
// MP4's index to the front), so it gets a name that opens the descriptor
// rather than the descriptor itself.
std::string handedFile(int descriptor) { return "file:/proc/self/fd/" + std::to_string(descriptor); }

void appendAll(std::vector<std::string>& arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
}

// The film from the frames and the sound on two pipes; where the sound is
// levelled afterwards, the picture with the sound as it comes into a NUT
// file (which keeps every frame's time exact) for levelSound().
std::vector<std::string> ffmpegArguments(PictureSize size, unsigned sampleRate, FilmFormat format, bool levelled) {
  const std::string pipe = "pipe:";
  std::vector<std::string> arguments = ffmpegStart();
  // clang-format off
  append(arguments, {
      // The frames, at the film's rate.
      "-f", "rawvideo", "-pixel_format", format.lossless ? "bgr0" : "yuv420p",
      "-video_size", std::to_string(size.width) + "x" + std::to_string(size.height),
      "-framerate", framesPerSecondOf(format), "-probesize", "32", "-analyzeduration", "0",
      "-thread_queue_size", "16",
      "-i", pipe + std::to_string(ChildProcess::kFirstPipeDescriptor + kVideoPipe),
      // The sound. Raw inputs need no probing, and probing would read seconds
      // of one stream while the other waits.
      "-f", "s16le", "-sample_rate", std::to_string(sampleRate), "-channels", "2", "-probesize", "32",
      "-analyzeduration", "0", "-thread_queue_size", "256",
      "-i", pipe + std::to_string(ChildProcess::kFirstPipeDescriptor + kSoundPipe),
      "-map", "0:v", "-map", "1:a",
  });
  // clang-format on
  appendAll(arguments, videoArguments(format, size));
  if (levelled) {
    append(arguments, {"-c:a", "pcm_s16le", "-f", "nut"});
  } else {
    if (format.forUpload) append(arguments, {"-af", soundFilter(format, 1.0)});
    append(arguments, {"-ar", std::to_string(VideoRecorder::kFilmSampleRate)});
    appendAll(arguments, soundArguments(format));
    appendAll(arguments, metadataArguments());
    appendAll(arguments, containerArguments(format));
  }
  arguments.push_back(handedFile(kFilmDescriptor));
  return arguments;
}

// The film from the first step's file: the picture copied, the sound encoded at `gain`.
std::vector<std::string> levelArguments(FilmFormat format, double gain) {
  std::vector<std::string> arguments = ffmpegStart();
  append(arguments, {"-i", handedFile(ChildProcess::kFirstPipeDescriptor), "-map", "0:v", "-map", "0:a", "-c:v", "copy",
                     "-af", soundFilter(format, gain), "-ar", std::to_string(VideoRecorder::kFilmSampleRate)});
  appendAll(arguments, soundArguments(format));
  appendAll(arguments, metadataArguments());
  appendAll(arguments, containerArguments(format));
  arguments.push_back(handedFile(ChildProcess::kFirstPipeDescriptor + 1));
  return arguments;
}

}  // namespace

VideoRecorder::VideoRecorder(std::filesystem::path path, FilmShape shape, unsigned sampleRate, FilmFormat format,
                             std::unique_ptr<SoundLevel> level)
    : format_(format), level_(std::move(level)), picture_(shape) {
  try {
    film_.emplace(path, FileAccess::Rewound);
    // Beside the film, where there is room for it, and never put in place.
    if (level_) unlevelled_.emplace(std::move(path), FileAccess::Rewound);
  } catch (const std::runtime_error& error) {
    throw RecordingError(error.what());
  }
  try {
    const OutputFile& written = level_ ? *unlevelled_ : *film_;
    ffmpeg_ = std::make_unique<ChildProcess>(ffmpegArguments(shape.size, sampleRate, format, level_ != nullptr), 2,
                                             std::vector{written.descriptor()});
  } catch (const ProgramMissing& error) {
    throw RecordingError(std::string("cannot record: ") + error.what() + " (Debian's ffmpeg package provides it)");
  } catch (const std::runtime_error& error) {
    throw RecordingError(std::string("cannot record: ") + error.what());
  }
}

VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::addSamples(std::span<const std::int16_t> samples) {
  if (level_) level_->hear(samples);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
  pendingSound_.insert(pendingSound_.end(), bytes, bytes + samples.size_bytes());
}

void VideoRecorder::addFrame(const Frame& frame, const Inspection* inspection) {
  const FilmPicture::Layout layout = format_.lossless ? FilmPicture::Layout::Rgb : FilmPicture::Layout::Planes;
  if (!frameRing_) {
    try {
      frameRing_.emplace(ffmpeg_->pipe(kVideoPipe), picture_.bytes(layout));
    } catch (const std::runtime_error& error) {
      throw RecordingError(error.what());
    }
  }
  const std::span<std::uint8_t> buffer = frameRing_->next(picture_.bytes(layout));
  picture_.convertInto(frame, inspection, buffer, layout);
  pendingVideo_ = buffer;
  pump(false);
  ++frames_;
}

void VideoRecorder::finish() {
  // ffmpeg drains its encoders when the frames end; the sound left over
  // after the last frame goes out then.
  ffmpeg_->closePipe(kVideoPipe);
  pump(true);
  ffmpeg_->closePipes();
  const OutputFile& written = level_ ? *unlevelled_ : *film_;
  waitForFfmpeg(written);
  if (ffmpeg_->wait() != 0) fail("ffmpeg failed");
  struct stat made {};
  if (::fstat(written.descriptor(), &made) == 0 && made.st_size == 0) fail("ffmpeg made an empty film");
  ffmpeg_.reset();
  if (level_) levelSound();
  try {
    film_->finish();
  } catch (const std::runtime_error& error) {
    throw RecordingError(error.what());
  }
}

void VideoRecorder::publish() {
  try {
    film_->publish();
  } catch (const std::runtime_error& error) {
    throw RecordingError(error.what());
  }
}

void VideoRecorder::levelSound() {
  const double gain = level_->gain();
  try {
    ffmpeg_ = std::make_unique<ChildProcess>(levelArguments(format_, gain), 0,
                                             std::vector{unlevelled_->descriptor(), film_->descriptor()});
  } catch (const std::runtime_error& error) {
    throw RecordingError(std::string("cannot record: ") + error.what());
  }
  waitForFfmpeg(*film_);
  if (ffmpeg_->wait() != 0) fail("ffmpeg failed to bring the sound to its loudness");
  struct stat made {};
  if (::fstat(film_->descriptor(), &made) == 0 && made.st_size == 0) fail("ffmpeg made an empty film");
  ffmpeg_.reset();
  unlevelled_.reset();
}

void VideoRecorder::waitForFfmpeg(const OutputFile& file) {
  // ffmpeg completes the file once its input has ended; one that lets the
  // file stand still that long has hung.
  struct stat last {};
  ::fstat(file.descriptor(), &last);
  auto lastProgress = std::chrono::steady_clock::now();
  while (!ffmpeg_->hasEnded()) {
    std::this_thread::sleep_for(kFinishPoll);
    struct stat now {};
    ::fstat(file.descriptor(), &now);
    if (now.st_size != last.st_size || now.st_mtim.tv_nsec != last.st_mtim.tv_nsec ||
        now.st_mtim.tv_sec != last.st_mtim.tv_sec) {
      last = now;
      lastProgress = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastProgress > kStallLimit) {
      ffmpeg_->kill();
      killed_ = true;
      fail("ffmpeg wrote nothing for " + std::to_string(kStallLimit.count()) + " s while completing the film");
    }
  }
}

void VideoRecorder::pump(bool allSound) {
  auto lastProgress = std::chrono::steady_clock::now();
  while (!pendingVideo_.empty() || (allSound && soundSent_ < pendingSound_.size())) {
    pollfd fds[2] = {
        {ffmpeg_->pipe(kVideoPipe), static_cast<short>(pendingVideo_.empty() ? 0 : POLLOUT), 0},
        {ffmpeg_->pipe(kSoundPipe), static_cast<short>(soundSent_ < pendingSound_.size() ? POLLOUT : 0), 0}};
    const int ready = ::poll(fds, 2, kPollMilliseconds);
    if (ready < 0 && errno != EINTR) fail(std::string("cannot write to ffmpeg: ") + std::strerror(errno));
    if (ready <= 0) {
      // An ffmpeg that can no longer write its file may wait for one
      // stream while refusing the other. It speaks only of errors, so one
      // that has said something and takes nothing has failed; any other is
      // still not waited for for ever.
      const bool stalled = std::chrono::steady_clock::now() - lastProgress > kStallLimit;
      if (stalled || (ready == 0 && ffmpeg_->hasSaidAnything())) {
        ffmpeg_->kill();
        killed_ = true;
        fail(stalled ? "ffmpeg took nothing for " + std::to_string(kStallLimit.count()) + " s" : "ffmpeg failed");
      }
      continue;
    }
    lastProgress = std::chrono::steady_clock::now();
    if (fds[kVideoPipe].revents != 0) {
      const ssize_t n = frameRing_->splice(pendingVideo_);
      if (n > 0) {
        pendingVideo_ = pendingVideo_.subspan(static_cast<std::size_t>(n));
      } else if (errno != EAGAIN && errno != EINTR) {
        fail("ffmpeg stopped taking the frames");
      }
    }
    if (fds[kSoundPipe].revents != 0) {
      const ssize_t n =
          ::write(fds[kSoundPipe].fd, pendingSound_.data() + soundSent_, pendingSound_.size() - soundSent_);
      if (n > 0) {
        soundSent_ += static_cast<std::size_t>(n);
      } else if (errno != EAGAIN && errno != EINTR) {
        fail("ffmpeg stopped taking the sound");
      }
    }
  }
  pendingSound_.erase(pendingSound_.begin(), pendingSound_.begin() + static_cast<std::ptrdiff_t>(soundSent_));
  soundSent_ = 0;
}

void VideoRecorder::fail(const std::string& what) {
  // ffmpeg says why once its input has ended.
  const int status = ffmpeg_->wait();
  std::string message = "cannot record " + shellQuoted(film_->path().native()) + ": " + what;
  if (status != 0 && !killed_) message += " (exit status " + std::to_string(status) + ")";
  const std::string said = ffmpeg_->lastLine();
  if (!said.empty()) message += ": " + printable(said);
  throw RecordingError(message);
}

}  // namespace velkor
