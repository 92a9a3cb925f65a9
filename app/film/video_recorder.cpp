#include "app/film/video_recorder.h"

#include <cerrno>
#include <chrono>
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

// What ffmpeg makes of the frames and the sound for each kind of film.
std::vector<std::string> encoderArguments(FilmFormat format) {
  const std::vector<std::string> studioColour = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                                 "-color_trc",  "bt709", "-color_range",     "tv"};
  std::vector<std::string> arguments;
  const auto add = [&arguments](std::initializer_list<std::string> more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
  };
  if (format.lossless && format.kind == FilmKind::Matroska) {
    // Every frame a key frame, so that any frame of a master can be cut at.
    add({"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-c:a", "flac"});
  } else if (format.lossless) {
    add({"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0", "-c:a", "alac"});
  } else if (format.kind == FilmKind::WebM) {
    // libvpx's real-time speed 6, tuned for screen content, at CRF 10 keeps
    // the text's pixel columns as crisp as the H.264 film's at about 1.3 times
    // its size, in about the show's own time; faster speeds or higher CRFs
    // smear the columns, and the "good" deadline takes four times as long for
    // larger files.
    add({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "6", "-tune-content", "screen", "-row-mt", "1",
         "-crf", "10", "-b:v", "0"});
    arguments.insert(arguments.end(), studioColour.begin(), studioColour.end());
    add({"-c:a", "libopus", "-b:a", "160k"});
  } else {
    add({"-c:v", "libx264", "-preset", "superfast", "-x264-params", "bframes=0", "-crf", "18"});
    arguments.insert(arguments.end(), studioColour.begin(), studioColour.end());
    add({"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"});
  }
  switch (format.kind) {
    case FilmKind::Mp4:
      add({"-movflags", "+faststart", "-f", "mp4"});
      break;
    case FilmKind::Matroska:
      add({"-f", "matroska"});
      break;
    case FilmKind::WebM:
      add({"-f", "webm"});
      break;
  }
  return arguments;
}

// The film's title, artist and year (and the production it belongs to), as
// the song's own files give them.
std::vector<std::string> metadataArguments() {
  const SongCredits& credits = songCredits();
  return {"-metadata", "title=" + credits.title, "-metadata", "artist=" + credits.artist,
          "-metadata", "date=" + credits.year,   "-metadata", "album=" + credits.intro};
}

std::vector<std::string> ffmpegArguments(PictureSize size, unsigned sampleRate, FilmFormat format) {
  const std::string frameRate = std::to_string(kDotClockHz) + "/" + std::to_string(VideoTiming::kDotsPerFrame);
  const std::string pipe = "pipe:";
  // clang-format off
  std::vector<std::string> arguments = {
      "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
      // The frames, at the adapter's rate.
      "-f", "rawvideo", "-pixel_format", format.lossless ? "bgr0" : "yuv420p",
      "-video_size", std::to_string(size.width) + "x" + std::to_string(size.height),
      "-framerate", frameRate, "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "16",
      "-i", pipe + std::to_string(ChildProcess::kFirstPipeDescriptor + kVideoPipe),
      // The sound. Raw inputs need no probing, and probing would read seconds
      // of one stream while the other waits.
      "-f", "s16le", "-sample_rate", std::to_string(sampleRate), "-channels", "2", "-probesize", "32",
      "-analyzeduration", "0", "-thread_queue_size", "256",
      "-i", pipe + std::to_string(ChildProcess::kFirstPipeDescriptor + kSoundPipe),
      "-map", "0:v", "-map", "1:a", "-ar", std::to_string(VideoRecorder::kFilmSampleRate),
  };
  // clang-format on
  const std::vector<std::string> encoders = encoderArguments(format);
  arguments.insert(arguments.end(), encoders.begin(), encoders.end());
  const std::vector<std::string> metadata = metadataArguments();
  arguments.insert(arguments.end(), metadata.begin(), metadata.end());
  // The film's file, created by us and handed over open, so that ffmpeg
  // writes the very file we made whatever is done meanwhile to names in its
  // folder. It reopens the file (to move an MP4's index to the front), so it
  // gets a name that opens the descriptor rather than the descriptor itself.
  arguments.push_back("file:/proc/self/fd/" + std::to_string(kFilmDescriptor));
  return arguments;
}

}  // namespace

VideoRecorder::VideoRecorder(std::filesystem::path path, FilmShape shape, unsigned sampleRate, FilmFormat format)
    : format_(format), picture_(shape) {
  try {
    film_.emplace(std::move(path), FileAccess::Rewound);
  } catch (const std::runtime_error& error) {
    throw RecordingError(error.what());
  }
  try {
    ffmpeg_ = std::make_unique<ChildProcess>(ffmpegArguments(shape.size, sampleRate, format), 2,
                                             std::vector{film_->descriptor()});
  } catch (const ProgramMissing& error) {
    throw RecordingError(std::string("cannot record: ") + error.what() + " (Debian's ffmpeg package provides it)");
  } catch (const std::runtime_error& error) {
    throw RecordingError(std::string("cannot record: ") + error.what());
  }
}

VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::addSamples(std::span<const std::int16_t> samples) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
  pendingSound_.insert(pendingSound_.end(), bytes, bytes + samples.size_bytes());
}

void VideoRecorder::addFrame(const Frame& frame, const Inspection* inspection) {
  const std::span<const std::uint8_t> picture =
      format_.lossless ? picture_.convertToRgb(frame, inspection) : picture_.convert(frame, inspection);
  if (!frameRing_) {
    try {
      frameRing_.emplace(ffmpeg_->pipe(kVideoPipe), picture.size());
    } catch (const std::runtime_error& error) {
      throw RecordingError(error.what());
    }
  }
  pendingVideo_ = frameRing_->hold(picture);
  pump(false);
  ++frames_;
}

void VideoRecorder::finish() {
  // ffmpeg drains its encoders when the frames end; the sound left over
  // after the last frame goes out then.
  ffmpeg_->closePipe(kVideoPipe);
  pump(true);
  ffmpeg_->closePipes();
  waitForFfmpeg();
  if (ffmpeg_->wait() != 0) fail("ffmpeg failed");
  struct stat made {};
  if (::fstat(film_->descriptor(), &made) == 0 && made.st_size == 0) fail("ffmpeg made an empty film");
  ffmpeg_.reset();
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

void VideoRecorder::waitForFfmpeg() {
  // ffmpeg completes the file once its input has ended; one that lets the
  // file stand still that long has hung.
  struct stat last {};
  ::fstat(film_->descriptor(), &last);
  auto lastProgress = std::chrono::steady_clock::now();
  while (!ffmpeg_->hasEnded()) {
    std::this_thread::sleep_for(kFinishPoll);
    struct stat now {};
    ::fstat(film_->descriptor(), &now);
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
