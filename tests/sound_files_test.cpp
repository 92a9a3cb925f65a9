// The sound files of a headless run: the WAV, VGM and DRO layouts, when the
// show's sound starts and stops in them, and that adplay plays the captures
// and the exported module like our own rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <adplug/vgm.h>

#include "app/sound/formats/dro_writer.h"
#include "app/sound/formats/vgm_writer.h"
#include "app/sound/formats/wav_writer.h"
#include "app/sound/opl_synth.h"
#include "app/sound/song_credits.h"
#include "app/sound/song_export.h"
#include "app/sound/song_pass.h"
#include "app/sound/sound_outputs.h"
#include "app/sound/sound_thread.h"
#include "app/values/key_script.h"
#include "data/show_timeline.h"
#include "machine_fixture.h"
#include "platform/vga/video_timing.h"
#include "song_module.h"
#include "support.h"

namespace velkor {
namespace {

using testing::le16;
using testing::le32;
using testing::readBytes;
using testing::TempDir;
using testing::timeAt;

// The earliest time that falls on sample `n` at `rate`.
DotTime timeOfSample(std::uint64_t n, std::uint64_t rate) { return (n * kDotClockHz + rate - 1) / rate; }

struct Wav {
  unsigned rate = 0;
  std::vector<std::int16_t> left;
};

// The samples of the data chunk, which follows the 44 bytes of the header.
Wav readWav(const std::filesystem::path& path) {
  const auto bytes = readBytes(path);
  Wav wav;
  if (bytes.size() < 44) return wav;
  wav.rate = le32(bytes, 24);
  const std::size_t end = std::min<std::size_t>(bytes.size(), 44 + std::size_t{le32(bytes, 40)});
  for (std::size_t at = 44; at + 4 <= end; at += 4) wav.left.push_back(static_cast<std::int16_t>(le16(bytes, at)));
  return wav;
}

TEST(WavWriter, WritesAPcmHeaderTheSamplesAndTheirInfo) {
  TempDir directory;
  {
    WavWriter wav(directory / "a.wav", 49'716, {"Song", "Us", "", "1998"});
    const std::vector<std::int16_t> samples{1, -1, 300, -300};
    wav.append(samples);
    wav.finish();
    wav.publish();
  }
  const auto bytes = readBytes(directory / "a.wav");
  // Each text ends in a zero and takes an even number of bytes; the empty
  // product is left out.
  using namespace std::string_literals;
  const std::string info = "LIST\x3c\0\0\0INFO"s + "INAM\5\0\0\0Song\0\0"s + "IART\3\0\0\0Us\0\0"s +
                           "ICRD\5\0\0\0001998\0\0"s + "ISFT\7\0\0\0velkor\0\0"s;
  ASSERT_EQ(bytes.size(), 52u + info.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(le32(bytes, 4), 44u + info.size());
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(bytes, 16), 16u);
  EXPECT_EQ(le16(bytes, 20), 1);        // PCM
  EXPECT_EQ(le16(bytes, 22), 2);        // stereo
  EXPECT_EQ(le32(bytes, 24), 49'716u);  // rate
  EXPECT_EQ(le32(bytes, 28), 49'716u * 4);
  EXPECT_EQ(le16(bytes, 32), 4);
  EXPECT_EQ(le16(bytes, 34), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(le32(bytes, 40), 8u);
  EXPECT_EQ(static_cast<std::int16_t>(le16(bytes, 48)), 300);
  EXPECT_EQ(std::string(bytes.begin() + 52, bytes.end()), info);
}

TEST(WavWriter, LeavesNothingWhenNotCompleted) {
  TempDir directory;
  {
    WavWriter wav(directory / "a.wav", 44'100);
    wav.append(std::vector<std::int16_t>(100, 7));
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory / ""));
}

// A note on channel 0 that changes pitch every frame and sounds every
// other four frames: writes at three times in the frame.
void playFrame(OplPort& port, std::uint64_t frame) {
  const DotTime start = (frame - 1) * VideoTiming::kDotsPerFrame;
  if (frame == 1) {
    for (const auto& [reg, value] : {std::pair{0x01, 0x20},
                                     {0x20, 0x01},
                                     {0x23, 0x01},
                                     {0x40, 0x10},
                                     {0x43, 0x00},
                                     {0x60, 0xF0},
                                     {0x63, 0xF0},
                                     {0x80, 0x77},
                                     {0x83, 0x77}}) {
      port.writeAddress(static_cast<std::uint8_t>(reg));
      port.writeData(static_cast<std::uint8_t>(value), start);
    }
  }
  port.writeAddress(0xA0);
  port.writeData(static_cast<std::uint8_t>(frame * 7), start + 1'000);
  port.writeAddress(0xB0);
  port.writeData(frame % 8 < 4 ? 0x31 : 0x11, start + VideoTiming::kDotsPerFrame / 2);
}

// However the queue between the machine's thread and the sound's stands
// (a run shorter than half of it, one that fills it exactly, one that
// waits on it again and again), the file is the one the machine's thread
// would have rendered itself.
TEST(SoundThread, TheFileIsTheOneRenderedOnTheMachinesThread) {
  constexpr unsigned kRate = 49'716;
  for (const std::uint64_t frames : {1u, 127u, 128u, 129u, 256u, 257u, 1'000u}) {
    SCOPED_TRACE(frames);
    TempDir directory;
    {
      OplPort port;
      SoundThread thread(directory / "thread.wav", OplEmulator::Woody, kRate, SoundCard::AdLib, nullptr, port);
      for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        playFrame(port, frame);
        thread.advanceTo(frame * VideoTiming::kDotsPerFrame);
      }
      thread.finish(frames * VideoTiming::kDotsPerFrame + 5);
      thread.publish();
    }
    {
      OplPort port;
      OplSynth synth(OplEmulator::Woody, kRate);
      port.addListener(&synth);
      WavWriter wav(directory / "direct.wav", kRate, songWavInfo());
      std::vector<std::int16_t> samples;
      for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        playFrame(port, frame);
        samples.clear();
        synth.renderUntil(frame * VideoTiming::kDotsPerFrame, samples);
        wav.append(samples);
      }
      samples.clear();
      synth.renderUntil(frames * VideoTiming::kDotsPerFrame + 5, samples);
      wav.append(samples);
      wav.finish();
      wav.publish();
    }
    const Wav sound = readWav(directory / "direct.wav");
    EXPECT_TRUE(std::any_of(sound.left.begin(), sound.left.end(), [](std::int16_t sample) { return sample != 0; }));
    EXPECT_EQ(testing::readFile(directory / "thread.wav"), testing::readFile(directory / "direct.wav"));
  }
}

TEST(SoundThread, AThreadStoppedUnfinishedLeavesNoFile) {
  TempDir directory;
  {
    OplPort port;
    SoundThread thread(directory / "a.wav", OplEmulator::Woody, 49'716, SoundCard::AdLib, nullptr, port);
    for (std::uint64_t frame = 1; frame <= 300; ++frame) {
      playFrame(port, frame);
      thread.advanceTo(frame * VideoTiming::kDotsPerFrame);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory / ""));
}

TEST(VgmWriter, PlacesWritesOnTheirSamples) {
  TempDir directory;
  {
    VgmWriter vgm(directory / "a.vgm");
    vgm.oplWrite({0, 0x20, 0x01});
    vgm.oplWrite({timeOfSample(10, 44'100), 0xA0, 0x41});
    vgm.oplWrite({timeOfSample(10, 44'100) + 16, 0xB0, 0x32});
    vgm.oplWrite({timeOfSample(44'110, 44'100), 0xB0, 0x12});
    vgm.finish(timeOfSample(44'130, 44'100));
    vgm.publish();
  }
  const auto bytes = readBytes(directory / "a.vgm");
  ASSERT_GE(bytes.size(), 0x80u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Vgm ");
  EXPECT_EQ(le32(bytes, 0x04), bytes.size() - 4);
  EXPECT_EQ(le32(bytes, 0x08), 0x151u);
  EXPECT_EQ(le32(bytes, 0x18), 44'130u);       // samples in all
  EXPECT_EQ(le32(bytes, 0x1C), 0u);            // no loop
  EXPECT_EQ(le32(bytes, 0x34), 0x80u - 0x34);  // data offset
  EXPECT_EQ(le32(bytes, 0x50), 3'579'545u);    // YM3812 clock
  std::vector<std::uint8_t> expected{0x5A, 0x20, 0x01, 0x79, 0x5A, 0xA0, 0x41, 0x5A, 0xB0, 0x32};
  expected.resize(expected.size() + 60, 0x62);  // 60 x 735 samples = 1 s
  for (const std::uint8_t byte : {0x5A, 0xB0, 0x12, 0x61, 20, 0, 0x66}) expected.push_back(byte);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 0x80, bytes.end()), expected);
}

TEST(DroWriter, DelaysInMillisecondsAndRegistersThroughTheCodeMap) {
  TempDir directory;
  const DotTime ms = kDotClockHz / 1000;
  {
    DroWriter dro(directory / "a.dro");
    dro.oplWrite({0, 0x20, 0x01});
    dro.oplWrite({5 * ms, 0xB0, 0x32});
    dro.oplWrite({6 * ms, 0x06, 0xFF});  // no such register on an OPL2
    dro.oplWrite({300 * ms, 0xBD, 0x00});
    dro.finish(301 * ms);
    dro.publish();
  }
  const auto bytes = readBytes(directory / "a.dro");
  ASSERT_GE(bytes.size(), 26u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(le16(bytes, 8), 2);  // version 2.0
  EXPECT_EQ(le16(bytes, 10), 0);
  EXPECT_EQ(le32(bytes, 16), 301u);  // milliseconds
  EXPECT_EQ(bytes[20], 0);           // OPL2
  EXPECT_EQ(bytes[21], 0);           // interleaved
  EXPECT_EQ(bytes[22], 0);           // uncompressed
  const std::uint8_t shortDelay = bytes[23];
  const std::size_t mapLength = bytes[25];
  EXPECT_LT(mapLength, 128u);
  EXPECT_GE(shortDelay, mapLength);
  EXPECT_GE(bytes[24], mapLength);
  const std::vector<std::uint8_t> map(bytes.begin() + 26, bytes.begin() + 26 + static_cast<std::ptrdiff_t>(mapLength));
  std::vector<std::pair<int, int>> pairs;  // register or -1 for a delay, value or delay in ms
  for (std::size_t at = 26 + mapLength; at + 2 <= bytes.size(); at += 2) {
    if (bytes[at] == shortDelay) {
      pairs.push_back({-1, bytes[at + 1] + 1});
    } else {
      ASSERT_LT(bytes[at], mapLength);
      pairs.push_back({map[bytes[at]], bytes[at + 1]});
    }
  }
  EXPECT_EQ(le32(bytes, 12), pairs.size());
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{
                       {0x20, 0x01}, {-1, 5}, {0xB0, 0x32}, {-1, 256}, {-1, 39}, {0xBD, 0x00}, {-1, 1}}));
}

// The options given to a run that writes one sound file.
class OneSoundFile : public GivenOptions {
 public:
  OneSoundFile(std::string_view option, std::filesystem::path target) : option_(option), target_(std::move(target)) {}
  bool given(std::string_view option) const override { return option == option_; }
  std::vector<std::string> names() const override { return {std::string(option_)}; }
  const std::filesystem::path* target(std::string_view option) const override {
    return option == option_ ? &target_ : nullptr;
  }

 private:
  std::string_view option_;
  std::filesystem::path target_;
};

// The last frame whose sound each file's 32-bit fields still hold, worked
// out apart from the program: 2^32 - 1 samples at 44,100 Hz for a VGM,
// 2^32 - 1 ms for a DRO, 4 GiB less the header and INFO for a WAV.
TEST(SoundFileLimits, ARunIsRefusedFromTheFirstFrameWhoseSoundAFileCannotHold) {
  struct Case {
    std::string_view option;
    unsigned rate;
    std::uint64_t lastFrameHeld;
    std::string_view said;
  };
  for (const Case& c : {Case{kWavOption, 192'000, 391'950, "more than the 4 GiB a WAV file holds"},
                        Case{kWavOption, 8'000, 9'406'823, "at 8000 Hz"},
                        Case{kVgmOption, 44'100, 6'825'813, "more than the 27 hours a VGM file holds"},
                        Case{kDroOption, 44'100, 301'018'378, "more than the 49 days a DRO file holds"}}) {
    SCOPED_TRACE(std::string(c.option) + " at " + std::to_string(c.rate));
    const OneSoundFile given(c.option, "out");
    SoundSettings sound;
    sound.sampleRate = c.rate;
    EXPECT_NO_THROW(checkSoundFilesFit(given, sound, c.lastFrameHeld, "--frames N"));
    try {
      checkSoundFilesFit(given, sound, c.lastFrameHeld + 1, "--frames N");
      ADD_FAILURE() << "not refused";
    } catch (const OptionRefused& refused) {
      EXPECT_EQ(refused.option(), c.option);
      EXPECT_NE(refused.message().find("the sound up to --frames N"), std::string::npos) << refused.message();
      EXPECT_NE(refused.message().find(c.said), std::string::npos) << refused.message();
    }
    EXPECT_THROW(checkSoundFilesFit(given, sound, kLastFrame, "--frames N"), OptionRefused);
  }
}

// A run with no last frame (a window's) finds out at the limit: the file
// fails there, whole or not at all, rather than wrap its length.
TEST(SoundFileLimits, AFilePastItsLengthFailsAndLeavesNothing) {
  const DotTime pastVgm = timeOfSample(VgmWriter::kMostSamples + 1, VgmWriter::kSampleRate);
  const DotTime pastDro = timeOfSample(DroWriter::kMostMilliseconds + 1, 1000);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> write;
    std::string_view said;
  };
  const std::vector<Case> cases = {
      {"a VGM ending past it", [&](const auto& folder) { VgmWriter(folder / "a.vgm").finish(pastVgm); }, "27 hours"},
      {"a write to a VGM past it",
       [&](const auto& folder) {
         VgmWriter(folder / "a.vgm").oplWrite({pastVgm, 0x20, 0x01});
       },
       "27 hours"},
      {"a DRO ending past it", [&](const auto& folder) { DroWriter(folder / "a.dro").finish(pastDro); }, "49 days"},
      {"a write to a DRO past it",
       [&](const auto& folder) {
         DroWriter(folder / "a.dro").oplWrite({pastDro, 0x20, 0x01});
       },
       "49 days"},
      {"the song as a WAV with a fade of 126 years",
       [](const auto& folder) {
         SoundSettings sound;
         sound.songFadeSeconds = 4'000'000'000;
         exportSong(folder / "song.wav", sound);
       },
       "a fade of 4000000000 s at 49716 Hz are more than the 4 GiB a WAV file holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    try {
      c.write(directory / "");
      ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(directory / ""));
  }
}

TEST(SoundFileLimits, AVgmEndingAtItsLastSampleCountsEveryOne) {
  TempDir directory;
  {
    VgmWriter vgm(directory / "a.vgm");
    vgm.markLoop(0);
    vgm.finish(timeOfSample(VgmWriter::kMostSamples, VgmWriter::kSampleRate));
    vgm.publish();
  }
  const auto bytes = readBytes(directory / "a.vgm");
  ASSERT_GE(bytes.size(), 0x80u);
  EXPECT_EQ(le32(bytes, 0x04), bytes.size() - 4);
  EXPECT_EQ(le32(bytes, 0x18), 0xFFFFFFFFu);  // samples in all
  EXPECT_EQ(le32(bytes, 0x20), 0xFFFFFFFFu);  // samples in the loop
}

// The show run by the program itself, as a user runs it.
class ShowSound : public ::testing::Test {
 protected:
  static int adplay(const std::filesystem::path& input, const std::filesystem::path& output) {
    const std::string command =
        "adplay -e nuked -f 49716 --once -O disk -d " + output.string() + " " + input.string() + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  static bool haveAdplay() { return std::system("command -v adplay >/dev/null 2>&1") == 0; }

  TempDir directory_;
};

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  double energy = 0;
  for (std::size_t i = from; i < to; ++i) energy += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(energy / static_cast<double>(to - from)) : 0;
}

TEST_F(ShowSound, StartsAtTheTitleScreenAndStopsInTheFrameOfTheSpaceBar) {
  constexpr std::uint64_t kSpaceFrame = 1200;
  ASSERT_EQ(testing::runVelkor({"--headless", "--keys", "1200:space,1300:enter,1400:enter,1500:enter", "--wav",
                                (directory_ / "a.wav").string(), "--vgm", (directory_ / "a.vgm").string()})
                .exitCode,
            0);
  const Wav wav = readWav(directory_ / "a.wav");
  ASSERT_EQ(wav.rate, 49'716u);
  const auto sampleOf = [](DotTime time) { return ticksAt(time, 49'716); };
  const std::size_t title = sampleOf(timeAt(kTitleFrame, 0, 0));
  const std::size_t space = sampleOf(timeAt(kSpaceFrame, 0, 0));
  const std::size_t quiet = sampleOf(timeAt(kSpaceFrame + 1, 0, 0) + kDotClockHz / 1000);
  ASSERT_GT(wav.left.size(), quiet);
  EXPECT_TRUE(std::all_of(wav.left.begin(), wav.left.begin() + static_cast<std::ptrdiff_t>(title),
                          [](std::int16_t s) { return s == 0; }));
  EXPECT_GT(rms(wav.left, title, title + 49'716), 300.0);
  EXPECT_GT(rms(wav.left, space - 4'972, space), 300.0);
  EXPECT_TRUE(std::all_of(wav.left.begin() + static_cast<std::ptrdiff_t>(quiet), wav.left.end(),
                          [](std::int16_t s) { return std::abs(s) <= 2; }));

  // The capture holds the same span of writes.
  const auto vgm = readBytes(directory_ / "a.vgm");
  std::uint64_t sample = 0;
  std::vector<std::uint64_t> writeSamples;
  for (std::size_t at = 0x80; at < vgm.size() && vgm[at] != 0x66;) {
    const std::uint8_t command = vgm[at];
    if (command == 0x5A) {
      writeSamples.push_back(sample);
      at += 3;
    } else if (command == 0x61) {
      sample += le16(vgm, at + 1);
      at += 3;
    } else if (command == 0x62) {
      sample += 735;
      ++at;
    } else {
      ASSERT_EQ(command & 0xF0, 0x70) << "command at " << at;
      sample += (command & 0x0F) + 1u;
      ++at;
    }
  }
  ASSERT_FALSE(writeSamples.empty());
  EXPECT_GE(writeSamples.front(), VgmWriter::sampleAt(timeAt(kTitleFrame - 1, 400, 0)));
  EXPECT_LT(writeSamples.back(), VgmWriter::sampleAt(timeAt(kSpaceFrame + 1, 0, 0)));
  EXPECT_EQ(sample, le32(vgm, 0x18));
}

// Loudness every 10 ms (or every `window` samples) of the left channel.
std::vector<double> envelope(const std::vector<std::int16_t>& samples, std::size_t window) {
  std::vector<double> levels;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) levels.push_back(rms(samples, at, at + window));
  return levels;
}

// The best correlation (Pearson's) of `ours[from, from + length)` with
// `theirs` shifted by up to `maxLag` windows either way.
double bestCorrelation(const std::vector<double>& ours, const std::vector<double>& theirs, std::size_t from,
                       std::size_t length, long maxLag) {
  double best = -1;
  for (long lag = -maxLag; lag <= maxLag; ++lag) {
    if (static_cast<long>(from) + lag < 0 ||
        static_cast<long>(from + length) + lag > static_cast<long>(theirs.size())) {
      continue;
    }
    const auto shifted = theirs.begin() + static_cast<long>(from) + lag;
    double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < length; ++i) {
      meanA += ours[from + i];
      meanB += shifted[static_cast<long>(i)];
    }
    meanA /= static_cast<double>(length);
    meanB /= static_cast<double>(length);
    double cross = 0, a = 0, b = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const double x = ours[from + i] - meanA;
      const double y = shifted[static_cast<long>(i)] - meanB;
      cross += x * y;
      a += x * x;
      b += y * y;
    }
    if (a > 0 && b > 0) best = std::max(best, cross / std::sqrt(a * b));
  }
  return best;
}

TEST_F(ShowSound, AdplayPlaysTheCapturesAndTheExportedModuleLikeOurRendering) {
  if (!haveAdplay()) GTEST_SKIP() << "adplay is not installed";
  constexpr std::uint64_t kFrames = 2'000;  // the noise screen and 23 s of the song
  ASSERT_EQ(testing::runVelkor({"--headless", "--frames", std::to_string(kFrames), "--wav",
                                (directory_ / "ours.wav").string(), "--vgm", (directory_ / "show.vgm").string(),
                                "--dro", (directory_ / "show.dro").string()})
                .exitCode,
            0);
  ASSERT_EQ(testing::runVelkor({"--export-song", (directory_ / "song.d00").string()}).exitCode, 0);
  const auto ours = envelope(readWav(directory_ / "ours.wav").left, 497);
  const std::size_t musicFrom = timeAt(kTitleFrame, 0, 0) * 100 / kDotClockHz + 1;
  constexpr std::size_t kSegment = 500;  // 5 s

  for (const char* capture : {"show.vgm", "show.dro"}) {
    SCOPED_TRACE(capture);
    ASSERT_EQ(adplay(directory_ / capture, directory_ / "theirs.wav"), 0);
    const auto theirs = envelope(readWav(directory_ / "theirs.wav").left, 497);
    for (std::size_t from = musicFrom; from + kSegment <= ours.size(); from += kSegment) {
      EXPECT_GT(bestCorrelation(ours, theirs, from, kSegment, 30), 0.8) << "at " << from / 100 << " s";
    }
  }

  // adplay plays the module at its own 70 ticks a second, half the show's
  // tempo: its 20 ms match our 10 ms.
  ASSERT_EQ(adplay(directory_ / "song.d00", directory_ / "theirs.wav"), 0);
  auto theirs = envelope(readWav(directory_ / "theirs.wav").left, 994);
  theirs.insert(theirs.begin(), musicFrom, 0.0);
  for (std::size_t from = musicFrom; from + kSegment <= ours.size(); from += kSegment) {
    EXPECT_GT(bestCorrelation(ours, theirs, from, kSegment, 5), 0.7) << "at " << from / 100 << " s";
  }
}

// The writes a player makes, in order, without their times.
class WriteList : public Copl {
 public:
  void write(int reg, int value) override { writes.emplace_back(reg, value); }
  void init() override {}
  std::vector<std::pair<int, int>> writes;
};

TEST_F(ShowSound, TheSongExportsHoldTheSongAloneAtTheShowsTempo) {
  const auto exportSong = [](const std::filesystem::path& path, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--export-song", path.string()});
    return testing::runVelkor(arguments).exitCode;
  };
  ASSERT_EQ(exportSong(directory_ / "song.d00"), 0);
  EXPECT_EQ(readBytes(directory_ / "song.d00"), std::vector<std::uint8_t>(SongModule.begin(), SongModule.end()));

  // The VGM: one pass, looping back to where the song starts, as AdPlug's
  // VGM player (adplay's) reads it.
  ASSERT_EQ(exportSong(directory_ / "song.vgm"), 0);
  const auto vgm = readBytes(directory_ / "song.vgm");
  const double passSeconds = static_cast<double>(kSongPassFrames * VideoTiming::kDotsPerFrame) / kDotClockHz;
  const std::uint32_t totalSamples = le32(vgm, 0x18);
  const std::uint32_t loopSamples = le32(vgm, 0x20);
  EXPECT_NEAR(loopSamples, passSeconds * VgmWriter::kSampleRate, 1.0);
  EXPECT_LT(totalSamples - loopSamples, VgmWriter::kSampleRate / 50) << "the loop starts with the song";
  WriteList played;
  CvgmPlayer player(&played);
  ASSERT_TRUE(player.load((directory_ / "song.vgm").string(), CProvider_Filesystem()));
  EXPECT_EQ(player.gettitle(), "velkor'98");
  EXPECT_EQ(player.getauthor(), "glimmex+kib/pluvanics");
  EXPECT_NE(player.getdesc().find("velkor - quality at its best"), std::string::npos) << player.getdesc();
  EXPECT_NE(player.getdesc().find("IBM PC / AdLib"), std::string::npos) << player.getdesc();
  EXPECT_NE(player.getdesc().find("1998"), std::string::npos) << player.getdesc();
  double seconds = 0;
  bool more = true;
  while (more) {
    seconds += 1 / player.getrefresh();
    more = player.update();
  }
  EXPECT_NEAR(seconds, passSeconds, 0.02);
  // Played on, it goes round the loop: the song from its start once more,
  // without the set-up written before the loop point.
  std::size_t setUpWrites = 0;
  std::size_t loopWrites = 0;
  const std::size_t loopByte = 0x1C + le32(vgm, 0x1C);
  for (std::size_t at = 0x80; vgm.at(at) != 0x66; at += vgm[at] == 0x5A || vgm[at] == 0x61 ? 3 : 1) {
    if (vgm[at] == 0x5A) ++(at < loopByte ? setUpWrites : loopWrites);
  }
  ASSERT_GT(setUpWrites, 0u);
  ASSERT_GT(loopWrites, 1'000u);
  for (double again = 0; again < passSeconds; again += 1 / player.getrefresh()) player.update();
  const std::vector<std::pair<int, int>>& writes = played.writes;
  ASSERT_GE(writes.size(), setUpWrites + 2 * loopWrites);
  EXPECT_TRUE(std::equal(writes.begin() + static_cast<std::ptrdiff_t>(setUpWrites),
                         writes.begin() + static_cast<std::ptrdiff_t>(setUpWrites + loopWrites),
                         writes.begin() + static_cast<std::ptrdiff_t>(setUpWrites + loopWrites)));

  // The WAV: two passes, then ten seconds falling to silence.
  ASSERT_EQ(exportSong(directory_ / "song.wav", {"--opl", "woody", "--rate", "22050"}), 0);
  const Wav wav = readWav(directory_ / "song.wav");
  EXPECT_EQ(wav.rate, 22'050u);
  EXPECT_NEAR(static_cast<double>(wav.left.size()) / 22'050, 2 * passSeconds + 10, 0.02);
  const std::size_t fade = static_cast<std::size_t>(2 * passSeconds * 22'050);
  const double full = rms(wav.left, 0, fade);
  EXPECT_GT(full, 300.0);
  EXPECT_GT(rms(wav.left, fade - 22'050, fade), 0.5 * full);
  EXPECT_LT(rms(wav.left, fade + 5 * 22'050, fade + 6 * 22'050), 0.7 * full);
  EXPECT_LT(rms(wav.left, wav.left.size() - 2'205, wav.left.size()), 0.02 * full);

  EXPECT_NE(exportSong(directory_ / "song.mp3"), 0);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "song.mp3"));
}

// The show's files and the song's say what they hold: the VGM files carry one
// GD3 tag, which AdPlug's VGM player reads, and the WAV files an INFO chunk,
// which ffprobe reads.
TEST_F(ShowSound, TheShowsFilesAndTheSongsExportsDescribeThemselves) {
  ASSERT_EQ(testing::runVelkor({"--headless", "--frames", "50", "--quiet", "--wav", (directory_ / "show.wav").string(),
                                "--vgm", (directory_ / "show.vgm").string()})
                .exitCode,
            0);
  ASSERT_EQ(testing::runVelkor({"--export-song", (directory_ / "song.vgm").string()}).exitCode, 0);
  ASSERT_EQ(
      testing::runVelkor({"--export-song", (directory_ / "song.wav").string(), "--rate", "8000", "--opl", "woody"})
          .exitCode,
      0);
  const auto gd3Tag = [this](const char* name) {
    const auto bytes = readBytes(directory_ / name);
    return std::vector<std::uint8_t>(bytes.begin() + 0x14 + le32(bytes, 0x14), bytes.end());
  };
  const std::vector<std::uint8_t> showTag = gd3Tag("show.vgm");
  ASSERT_GE(showTag.size(), 4u);
  EXPECT_EQ(std::string(showTag.begin(), showTag.begin() + 4), "Gd3 ");
  EXPECT_EQ(showTag, gd3Tag("song.vgm"));
  WriteList played;
  CvgmPlayer player(&played);
  ASSERT_TRUE(player.load((directory_ / "show.vgm").string(), CProvider_Filesystem()));
  EXPECT_EQ(player.gettitle(), "velkor'98");
  EXPECT_EQ(player.getauthor(), "glimmex+kib/pluvanics");
  for (const char* sound : {"show.wav", "song.wav"}) {
    SCOPED_TRACE(sound);
    testing::expectSongCredits(testing::ffprobeTags(directory_ / sound));
  }
}

// Each channel of the song's export, as sox measures it over the song's first
// loop: the same loudness as Nuked's, and no sample at full scale.
TEST_F(ShowSound, AllFourEmulatorsPlayTheSongAsLoudAsNukedOnEachChannelWithoutClipping) {
  const double loopSeconds = static_cast<double>(kSongPassFrames * VideoTiming::kDotsPerFrame) / kDotClockHz;
  const auto channelLevels = [&](const std::string& emulator) {
    const std::filesystem::path path = directory_ / (emulator + ".wav");
    EXPECT_EQ(testing::runVelkor({"--export-song", path.string(), "--opl", emulator, "--rate", "22050"}).exitCode, 0)
        << emulator;
    return testing::soxChannelLevels(path, 0, loopSeconds);
  };
  const auto decibels = [](double level) { return 20 * std::log10(level); };
  double nuked = 0;  // the first channel's, in decibels
  for (const char* emulator : {"nuked", "woody", "ken", "satoh"}) {
    const std::vector<testing::ChannelLevel> levels = channelLevels(emulator);
    ASSERT_EQ(levels.size(), 2u);
    if (emulator == std::string("nuked")) nuked = decibels(levels[0].rms);
    for (std::size_t channel = 0; channel < levels.size(); ++channel) {
      SCOPED_TRACE(std::string(emulator) + ", channel " + std::to_string(channel + 1));
      EXPECT_GT(levels[channel].rms, 0.03);
      EXPECT_NEAR(decibels(levels[channel].rms), nuked, 1.0);
      EXPECT_LT(levels[channel].peak, 0.99);
    }
  }
}

}  // namespace
}  // namespace velkor
