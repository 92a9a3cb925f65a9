// Films of the show: the picture conversion, the MP4 that ffmpeg makes of a
// run, what happens without a working ffmpeg, and runs ended by a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/film/film_picture.h"
#include "app/film/spliced_frames.h"
#include "platform/vga/video_timing.h"
#include "support.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::le32;
using testing::Process;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::runVelkor;
using testing::TempDir;

// ffprobe's view of a film: stream fields by "video." and "audio." names.
std::map<std::string, std::string> probe(const fs::path& film) {
  Process ffprobe({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
                   "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,sample_rate,channels,duration,"
                   "nb_read_frames",
                   "-of", "flat", film.string()});
  EXPECT_EQ(ffprobe.wait(), 0) << ffprobe.err();
  std::map<std::string, std::string> raw;
  std::istringstream lines(ffprobe.out());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    raw[line.substr(0, equals)] = value;
  }
  std::map<std::string, std::string> fields;
  for (int index = 0; index < 2; ++index) {
    const std::string prefix = "streams.stream." + std::to_string(index) + ".";
    const std::string type = raw[prefix + "codec_type"];
    for (const auto& [key, value] : raw) {
      if (key.rfind(prefix, 0) == 0) fields[type + "." + key.substr(prefix.size())] = value;
    }
  }
  return fields;
}

constexpr double kFrameSeconds = double(VideoTiming::kDotsPerFrame) / kDotClockHz;

void expectFilmOfFrames(const std::map<std::string, std::string>& film, std::uint64_t frames, int width, int height) {
  EXPECT_EQ(film.at("video.width"), std::to_string(width));
  EXPECT_EQ(film.at("video.height"), std::to_string(height));
  EXPECT_EQ(film.at("video.r_frame_rate"), "125875/1796");  // 25175000/359200
  EXPECT_EQ(film.at("video.nb_read_frames"), std::to_string(frames));
  EXPECT_EQ(film.at("audio.sample_rate"), "48000");
  EXPECT_EQ(film.at("audio.channels"), "2");
  const double video = std::stod(film.at("video.duration"));
  const double audio = std::stod(film.at("audio.duration"));
  EXPECT_NEAR(video, static_cast<double>(frames) * kFrameSeconds, 1e-3);
  // The sound runs to the end of the last frame: no drift between the two.
  EXPECT_NEAR(audio, video, 1e-3);
}

std::vector<std::string> leftovers(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  return names;
}

// ---- FilmPicture ------------------------------------------------------------------

Frame frameOf(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels) {
  return {1, width, height, pixels, 0, {}, 0};
}

TEST(FilmPicture, ConvertsColoursToBt709StudioRange) {
  struct Case {
    std::uint32_t rgb;
    StudioColour expected;
  };
  const Case cases[] = {
      {0x000000, {16, 128, 128}}, {0xFFFFFF, {235, 128, 128}}, {0xFF0000, {63, 102, 240}},
      {0x00FF00, {173, 42, 26}},  {0x0000FF, {32, 240, 118}},  {0x808080, {126, 128, 128}},
  };
  for (const Case& c : cases) EXPECT_EQ(studioColour(c.rgb), c.expected) << std::hex << c.rgb;
}

TEST(FilmPicture, FillsTheFilmWithEitherModeAsOnAMonitor) {
  struct Case {
    std::uint32_t width;
    std::uint32_t markedColumns;  // a white band at the left edge, this wide
  };
  // Graphics frames are 320 wide, text frames 720 (9-pixel cells); both are
  // 400 scan lines and fill the whole 4:3 film.
  for (const Case& c : {Case{320, 1}, Case{720, 9}}) {
    std::vector<std::uint32_t> pixels(std::size_t{c.width} * 400, 0x000000);
    for (std::uint32_t row = 0; row < 400; ++row) {
      for (std::uint32_t x = 0; x < c.markedColumns; ++x) pixels[row * c.width + x] = 0xFFFFFF;
    }
    // The last scan line red.
    for (std::uint32_t x = 0; x < c.width; ++x) pixels[399 * c.width + x] = 0xFF0000;
    FilmPicture picture(FilmShape{{960, 720}, {Scaling::Nearest}});
    const auto planes = picture.convert(frameOf(c.width, 400, pixels));
    ASSERT_EQ(planes.size(), 960u * 720 * 3 / 2);
    // Column 0 of the source (or the first cell) covers film columns 0..2
    // (0..11 of a text frame's cell); the last scan line covers the film's
    // last row, and only about 1.8 film rows in all.
    const std::uint32_t markedFilmColumns = c.markedColumns * 960 / c.width;
    for (std::uint32_t x = 0; x < 960; ++x) {
      EXPECT_EQ(planes[100 * 960 + x], x < markedFilmColumns ? 235 : 16) << c.width << " x " << x;
    }
    EXPECT_EQ(planes[719 * 960 + 500], 63);
    EXPECT_EQ(planes[718 * 960 + 500], 63);
    EXPECT_EQ(planes[717 * 960 + 500], 16);
    const std::size_t blue = 960 * 720;
    const std::size_t red = blue + 480 * 360;
    EXPECT_EQ(planes[red + 359 * 480 + 250], 240);
    EXPECT_EQ(planes[blue + 200 * 480 + 250], 128);
  }
}

// A moving bar and a changing column over a still background, a mode
// change and a frame of another height in between, and runs of alike scan
// lines as mode 13h shows them, which the bar splits as it moves.
std::vector<std::vector<std::uint32_t>> changingPictures(std::vector<Frame>& frames) {
  std::vector<std::vector<std::uint32_t>> pixels;
  const auto widthOf = [](std::uint32_t n) { return n == 7 ? 720u : 320u; };
  const auto heightOf = [](std::uint32_t n) { return n == 10 ? 350u : 400u; };
  for (std::uint32_t n = 0; n < 14; ++n) {
    const std::uint32_t width = widthOf(n);
    std::vector<std::uint32_t> picture(std::size_t{width} * heightOf(n));
    for (std::uint32_t i = 0; i < picture.size(); ++i) picture[i] = (i * 2654435761u) & 0xFFFFFF;
    for (std::uint32_t row = 300 - 20 * (n % 3); row < 340; row += 2) {
      std::copy_n(&picture[row * width], width, &picture[(row + 1) * width]);
    }
    for (std::uint32_t row = 25 * n; row < 25 * n + 43; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) picture[row * width + x] = 0x2A3F15;
    }
    picture[(200 + n) * width + width - 1] = 0xFFFFFF;
    pixels.push_back(std::move(picture));
  }
  for (std::uint32_t n = 0; n < pixels.size(); ++n) frames.push_back(frameOf(widthOf(n), heightOf(n), pixels[n]));
  return pixels;
}

TEST(FilmPicture, ConvertingOnlyChangedRowsGivesWhatAFreshConversionGives) {
  // In a film drawn from its picture (640 x 480), and in films whose rows
  // each show one scan line (the default, and one with borders at the sides).
  std::vector<Frame> frames;
  const auto pixels = changingPictures(frames);
  for (const PictureSize size : {PictureSize{640, 480}, PictureSize{1600, 1200}, PictureSize{640, 400}}) {
    FilmPicture running(FilmShape{size, {}});
    for (std::size_t n = 0; n < frames.size(); ++n) {
      const auto planes = running.convert(frames[n]);
      const std::vector<std::uint8_t> followed(planes.begin(), planes.end());
      FilmPicture fresh(FilmShape{size, {}});
      const auto alone = fresh.convert(frames[n]);
      EXPECT_TRUE(std::equal(followed.begin(), followed.end(), alone.begin(), alone.end()))
          << size.width << "x" << size.height << " frame " << n;
    }
  }
}

TEST(FilmPicture, RowsOfOneScanLineEachGiveWhatTheFilmsPictureGives) {
  // A film with the inspector beside the picture is drawn from its picture;
  // its picture's part is the film without it, which is made from the scan
  // lines: the default film, and one with black borders at the sides.
  std::vector<Frame> frames;
  const auto pixels = changingPictures(frames);
  PictureLook inspected;
  inspected.inspect = true;
  const auto sizeOf = [](PictureSize film) { return static_cast<std::size_t>(film.width) * film.height; };
  for (const PictureSize size : {PictureSize{1600, 1200}, PictureSize{1702, 1200}}) {
    const PictureSize wider = filmSize(size, inspected);
    const auto width = static_cast<std::size_t>(size.width);
    FilmPicture byRows(FilmShape{size, {}});
    FilmPicture fromPicture(FilmShape{wider, inspected});
    for (std::size_t n = 0; n < frames.size(); ++n) {
      const auto rows = byRows.convert(frames[n]);
      const std::vector<std::uint8_t> made(rows.begin(), rows.end());
      const auto picture = fromPicture.convert(frames[n]);
      std::size_t wrong = 0;
      for (std::size_t y = 0; y < 1200; ++y) {
        wrong += !std::equal(&made[y * width], &made[y * width] + width, &picture[y * wider.width]);
      }
      for (std::size_t plane = 0; plane < 2; ++plane) {
        const std::uint8_t* ours = &made[sizeOf(size) + plane * sizeOf(size) / 4];
        const std::uint8_t* theirs = &picture[sizeOf(wider) + plane * sizeOf(wider) / 4];
        for (std::size_t y = 0; y < 600; ++y) {
          wrong += !std::equal(ours + y * width / 2, ours + (y + 1) * width / 2, theirs + y * (wider.width / 2));
        }
      }
      EXPECT_EQ(wrong, 0u) << size.width << "x" << size.height << ": rows wrong in frame " << n;
    }
  }
}

// ---- Films of runs ------------------------------------------------------------------

// ---- SplicedFrames -----------------------------------------------------------------

// Frames spliced into a pipe as small as the kernel allows, or a few pages,
// and read back in odd pieces by a slow reader: every byte arrives as it was
// when its frame was held, though the buffers are used again and again.
TEST(SplicedFrames, AReaderGetsEveryFrameAsItWasWritten) {
  const long page = ::sysconf(_SC_PAGESIZE);
  for (const long pipeBytes : {page, 4 * page}) {
    for (const std::size_t frameBytes : {std::size_t{100}, std::size_t(page), std::size_t(page) + 1,
                                         std::size_t(3 * page + 5), std::size_t(17 * page)}) {
      SCOPED_TRACE("pipe of " + std::to_string(pipeBytes) + " bytes, frames of " + std::to_string(frameBytes));
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(pipeBytes)), 0);
      ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
      constexpr int kFrames = 40;
      const auto byteOf = [](int frame, std::size_t at) { return static_cast<std::uint8_t>(frame * 31 + at % 251); };
      std::size_t wrong = 0;
      std::size_t read = 0;
      std::thread reader([&] {
        std::vector<std::uint8_t> piece(777);
        for (ssize_t n; (n = ::read(ends[0], piece.data(), piece.size())) > 0; std::this_thread::yield()) {
          for (ssize_t i = 0; i < n; ++i, ++read) {
            if (piece[static_cast<std::size_t>(i)] != byteOf(static_cast<int>(read / frameBytes), read % frameBytes)) {
              ++wrong;
            }
          }
        }
      });
      {
        SplicedFrames ring(ends[1], frameBytes);
        bool failed = false;
        for (int frame = 0; frame < kFrames && !failed; ++frame) {
          const std::span<std::uint8_t> buffer = ring.next(frameBytes);
          for (std::size_t at = 0; at < frameBytes; ++at) buffer[at] = byteOf(frame, at);
          std::span<const std::uint8_t> pending = buffer;
          while (!pending.empty() && !failed) {
            pollfd writable{ends[1], POLLOUT, 0};
            ::poll(&writable, 1, -1);
            const ssize_t n = ring.splice(pending);
            if (n > 0) pending = pending.subspan(static_cast<std::size_t>(n));
            failed = n <= 0 && errno != EAGAIN;
            EXPECT_FALSE(failed) << std::strerror(errno);
          }
        }
        ::close(ends[1]);
      }
      reader.join();
      ::close(ends[0]);
      EXPECT_EQ(read, kFrames * frameBytes);
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(Recording, AHeadlessRecordingWithoutKeysFilmsTheWholeShowAndHoldsItsLastScreen) {
  TempDir dir;
  // A master, so that pictures that were the same come out the same.
  const fs::path film = dir / "show.mp4";
  const RunResult run = runVelkor(
      {"--headless", "--record", film.string(), "--lossless", "--film-size", "320x240", "--quiet"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The viewer watched one pass of the song, then answered all three questions.
  EXPECT_NE(run.out.find("UNLIMITED BEER ?????????? YESSSSS!"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("VELKOR'98+++ by glimmex+kib/pluvanics"), std::string::npos) << run.out;
  // Space at frame 4043, answers 140 frames apart, 140 frames of pause after
  // the last, and the credit line's frame 4603; then three seconds of it.
  constexpr std::uint64_t kCreditFrame = 4603;
  constexpr std::uint64_t kHeldFrames = 210;
  expectFilmOfFrames(probe(film), kCreditFrame + kHeldFrames, 320, 240);
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"show.mp4"});
  // Every frame from the credit line's on is the same picture.
  Process hashes({"/usr/bin/ffmpeg", "-v", "error", "-i", film.string(), "-an", "-vf",
                  "select=gte(n\\," + std::to_string(kCreditFrame - 2) + ")", "-vsync", "passthrough", "-f", "framemd5",
                  "-"});
  ASSERT_EQ(hashes.wait(), 0) << hashes.err();
  std::vector<std::string> pictures;
  std::istringstream lines(hashes.out());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') pictures.push_back(line.substr(line.rfind(',') + 1));
  }
  ASSERT_EQ(pictures.size(), kHeldFrames + 2);
  EXPECT_NE(pictures[0], pictures[1]) << "the credit line's frame is the first of the held ones";
  EXPECT_EQ(std::count(pictures.begin(), pictures.end(), pictures[1]), static_cast<long>(kHeldFrames + 1));
}

TEST(Recording, AStoppedRunIsFilmedUpToItsLastFrameWithAProgressLine) {
  TempDir dir;
  const fs::path film = dir / "part.mp4";
  const RunResult run =
      runVelkor({"--headless", "--frames", "150", "--record", film.string(), "--progress"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("velkor: 150 frames, 2.1 s of show in "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("stopped after frame 150"), std::string::npos) << run.err;
  expectFilmOfFrames(probe(film), 150, 1600, 1200);
}

TEST(Recording, AFilmWithTheInspectorIsWiderByItAndShowsEachFramesRecordBesideItsPicture) {
  // 6 s to 8 s: frames 421 to 561, the bar gliding fast over the logo at
  // frames 434 and 498; a master, whose colours are exact.
  TempDir dir;
  const fs::path film = dir / "inspected.mp4";
  const RunResult run = runVelkor({"--headless", "--inspect", "--from", "6", "--to", "8", "--record", film.string(),
                                   "--lossless", "--film-size", "640x480", "--quiet"},
                                  dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // 640 x 480 for the picture, the inspector's 440 beside it.
  constexpr int kWidth = 640 + 440;
  constexpr int kHeight = 480;
  expectFilmOfFrames(probe(film), 141, kWidth, kHeight);
  // In each film frame, the first scan line the bar shades in the picture
  // lies just below the line in whose blank the inspector has its first
  // writes: the inspector is of the frame beside it, not of one before or
  // after (the bar moves 3.6 lines a frame there).
  for (const int n : {13, 77}) {
    SCOPED_TRACE("film frame " + std::to_string(n));
    Process frame({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", film.string(), "-vf",
                   "select=eq(n\\," + std::to_string(n) + ")", "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24",
                   (dir / "frame.rgb").string()});
    ASSERT_EQ(frame.wait(), 0) << frame.err();
    const std::vector<std::uint8_t> rgb = readBytes(dir / "frame.rgb");
    ASSERT_EQ(rgb.size(), std::size_t{kWidth} * kHeight * 3);
    const auto green = [&](int x, int y) {
      const std::size_t at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
      return rgb[at + 1] > 60 && rgb[at] < 60;
    };
    const auto firstGreenRow = [&](int fromX, int toX) {
      for (int y = 0; y < kHeight; ++y) {
        for (int x = fromX; x < toX; ++x) {
          if (green(x, y)) return y;
        }
      }
      return -1;
    };
    // The picture's left edge; the inspector's horizontal blank, dots 640..799 of its lines.
    const int picture = firstGreenRow(0, 1);
    const int inspector = firstGreenRow(640 + 6 + 160, 640 + 6 + 200);
    ASSERT_GE(picture, 0);
    ASSERT_GE(inspector, 0);
    EXPECT_GE(picture - inspector, 0);
    EXPECT_LE(picture - inspector, 2);
  }
}

// The two seconds of song a short run holds, on each channel of the film
// (decoded by ffmpeg) and of the show's WAV, as sox measures them. Made in
// one run, the film leaves the WAV as it is alone: the emulators whose
// library keeps state for the whole program (Woody's rate) share it rightly,
// and Ken's, one chip for the whole program, makes one sound a run.
TEST(Recording, EachEmulatorsSongSoundsOnBothChannelsOfTheFilmAndTheWav) {
  constexpr std::uint64_t kFrames = 560;
  const double songFrom = 6.0;  // the title screen and its song start 5.7 s in
  const double songSeconds = kFrames * kFrameSeconds - songFrom;
  struct Case {
    const char* emulator;
    bool together;  // film and WAV in one run
  };
  for (const Case& c : {Case{"nuked", true}, Case{"woody", true}, Case{"ken", false}, Case{"satoh", true}}) {
    SCOPED_TRACE(c.emulator);
    TempDir dir;
    const auto run = [&](std::vector<std::string> outputs) {
      std::vector<std::string> arguments{"--headless", "--frames", std::to_string(kFrames),
                                         "--opl",      c.emulator, "--quiet"};
      arguments.insert(arguments.end(), outputs.begin(), outputs.end());
      return runVelkor(arguments, dir.path());
    };
    const RunResult alone = run({"--wav", "alone.wav"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const RunResult both = run({"--record", "show.mp4", "--film-size", "320x240", "--wav", "show.wav"});
    if (c.together) {
      ASSERT_EQ(both.exitCode, 0) << both.err;
      EXPECT_EQ(readBytes(dir / "show.wav"), readBytes(dir / "alone.wav")) << "the film changed the WAV";
    } else {
      EXPECT_EQ(both.exitCode, 1);
      EXPECT_NE(both.err.find("--opl ken makes one sound at a time"), std::string::npos) << both.err;
      EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"alone.wav"});
      ASSERT_EQ(run({"--record", "show.mp4", "--film-size", "320x240"}).exitCode, 0);
      fs::rename(dir / "alone.wav", dir / "show.wav");
    }
    Process decode({"/usr/bin/ffmpeg", "-v", "error", "-i", (dir / "show.mp4").string(), "-vn", "-c:a", "pcm_s16le",
                    (dir / "film.wav").string()});
    ASSERT_EQ(decode.wait(), 0) << decode.err();
    for (const char* sound : {"film.wav", "show.wav"}) {
      const std::vector<testing::ChannelLevel> levels = testing::soxChannelLevels(dir / sound, songFrom, songSeconds);
      ASSERT_EQ(levels.size(), 2u);
      EXPECT_GT(levels[0].rms, 0.03) << sound << ", left";
      EXPECT_GT(levels[1].rms, 0.03) << sound << ", right";
    }
  }
}

TEST(Recording, WithoutAWorkingFfmpegTheRunFailsAndLeavesNoFile) {
  TempDir dir;
  const fs::path tools = dir / "tools";
  fs::create_directories(tools);
  struct Case {
    std::string name;
    std::string script;  // an ffmpeg in PATH, or none
    std::string said;
  };
  const Case cases[] = {
      {"missing", "", "ffmpeg is not installed"},
      {"failing at once", "#!/bin/sh\necho 'Unknown encoder libx264' >&2\nexit 1\n", "Unknown encoder libx264"},
      {"failing later",
       "#!/bin/sh\n/usr/bin/head -c 3000000 <&3 >/dev/null\necho 'No space left on device' >&2\nexit 1\n",
       "No space left on device"},
      // An ffmpeg whose file cannot grow may report it and then wait for
      // ever, for one stream while it takes nothing of the other.
      {"stuck after an error",
       "#!/bin/sh\n/usr/bin/head -c 100000 <&3 >/dev/null\necho 'av_interleaved_write_frame(): No space left on "
       "device' >&2\n"
       "exec /usr/bin/sleep 1000\n",
       "No space left on device"},
  };
  for (const Case& c : cases) {
    fs::remove(tools / "ffmpeg");
    if (!c.script.empty()) {
      std::ofstream(tools / "ffmpeg") << c.script;
      fs::permissions(tools / "ffmpeg", fs::perms::owner_all);
    }
    const fs::path film = dir / "film.mp4";
    const RunResult run =
        runVelkor({"--headless", "--frames", "300", "--record", film.string(), "--wav", (dir / "sound.wav").string()},
                  dir.path(), {{"PATH", tools.string()}});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("--record"), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"tools"}) << c.name;
  }
}

TEST(Recording, TheFilmIsOfTheKindItsNameAsks) {
  struct Case {
    std::string name;
    bool lossless;
    std::string video;
    std::string pixels;
    std::string audio;
  };
  const Case cases[] = {
      {"film.mp4", false, "h264", "yuv420p", "aac"},  {"film.MKV", false, "h264", "yuv420p", "aac"},
      {"film.webm", false, "vp9", "yuv420p", "opus"}, {"master.mkv", true, "ffv1", "bgr0", "flac"},
      {"master.mp4", true, "h264", "gbrp", "alac"},
  };
  constexpr std::uint64_t kFrames = 30;
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(kFrames), "--film-size", "320x240",
                                          "--quiet",    "--record", (dir / c.name).string()};
    if (c.lossless) arguments.push_back("--lossless");
    const RunResult run = runVelkor(arguments);
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    const auto film = probe(dir / c.name);
    EXPECT_EQ(film.at("video.codec_name"), c.video) << c.name;
    EXPECT_EQ(film.at("video.pix_fmt"), c.pixels) << c.name;
    EXPECT_EQ(film.at("video.nb_read_frames"), std::to_string(kFrames)) << c.name;
    EXPECT_EQ(film.at("audio.codec_name"), c.audio) << c.name;
    EXPECT_EQ(film.at("audio.sample_rate"), "48000") << c.name;
    SCOPED_TRACE(c.name);
    testing::expectSongCredits(testing::ffprobeTags(dir / c.name));
  }
}

TEST(Recording, AnyFileNameIsAFileNotAnOptionOrAProtocolOfFfmpeg) {
  TempDir dir;
  for (const std::string name : {"-y.mp4", "pipe:1.mp4", "tcp:localhost:9.mkv"}) {
    const RunResult run = runVelkor(
        {"--headless", "--frames", "10", "--film-size", "320x240", "--quiet", "--record=" + name}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
  }
  std::vector<std::string> names = leftovers(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"-y.mp4", "pipe:1.mp4", "tcp:localhost:9.mkv"}));
}

// ---- Signals --------------------------------------------------------------------------

// Waits until the run's temporary file that starts with `magic` holds `bytes`.
// The run makes and removes other temporaries meanwhile (the probe of each
// output's folder): one may be gone between the listing and its size.
void waitForGrowth(const fs::path& directory, const std::string& magic, std::uintmax_t bytes) {
  for (int attempt = 0; attempt < 3000; ++attempt) {
    for (const auto& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      std::error_code gone;
      const std::uintmax_t size = fs::file_size(entry.path(), gone);
      if (name.rfind(".velkor-", 0) == 0 && !gone && size >= bytes &&
          readFile(entry.path()).substr(0, magic.size()) == magic) {
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "no temporary file starting with " << magic << " grew to " << bytes << " bytes";
}

TEST(Interrupt, ASignalEndsTheRunWithEveryFileComplete) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    TempDir dir;
    const fs::path wav = dir / "show.wav";
    const fs::path vgm = dir / "show.vgm";
    const fs::path film = dir / "show.mp4";
    Process velkor({VELKOR_BINARY, "--headless", "--frames", "1000000", "--wav", wav.string(), "--vgm", vgm.string(),
                    "--record", film.string(), "--film-size", "320x240", "--quiet"},
                   dir.path());
    // Half a megabyte of sound: about 180 frames into the show.
    waitForGrowth(dir.path(), "RIFF", 500'000);
    velkor.signal(c.signal);
    EXPECT_EQ(velkor.wait(), c.exitCode) << velkor.err();
    EXPECT_NE(velkor.err().find("interrupted after frame"), std::string::npos) << velkor.err();

    const std::vector<std::uint8_t> wavBytes = readBytes(wav);
    ASSERT_GT(wavBytes.size(), 500'000u);
    EXPECT_EQ(std::string(wavBytes.begin(), wavBytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wavBytes, 4), wavBytes.size() - 8);
    // The samples, then the INFO chunk.
    const std::uint32_t soundBytes = le32(wavBytes, 40);
    EXPECT_EQ(std::string(wavBytes.begin() + 44 + soundBytes, wavBytes.begin() + 48 + soundBytes), "LIST");
    EXPECT_EQ(44 + soundBytes + 8 + le32(wavBytes, 48 + soundBytes), wavBytes.size());
    const std::vector<std::uint8_t> vgmBytes = readBytes(vgm);
    ASSERT_GT(vgmBytes.size(), 0x80u);
    EXPECT_EQ(std::string(vgmBytes.begin(), vgmBytes.begin() + 4), "Vgm ");
    EXPECT_EQ(le32(vgmBytes, 4), vgmBytes.size() - 4);
    EXPECT_EQ(vgmBytes.at(0x14 + le32(vgmBytes, 0x14) - 1), 0x66);  // the end of the command stream, then the tag
    // The film holds the frames the sound does.
    const auto probed = probe(film);
    const std::uint64_t frames = std::stoull(probed.at("video.nb_read_frames"));
    EXPECT_GT(frames, 100u);
    expectFilmOfFrames(probed, frames, 320, 240);
    const double soundSeconds = static_cast<double>(soundBytes) / 4 / 49'716;
    EXPECT_NEAR(soundSeconds, std::stod(probed.at("video.duration")), kFrameSeconds);
    EXPECT_EQ(leftovers(dir.path()).size(), 3u);
  }
}

}  // namespace
}  // namespace velkor
