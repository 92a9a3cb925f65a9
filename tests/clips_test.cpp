// Clips: the files of a headless run with --from and --to against the same
// files of a run from the show's start, cut as people who play them would
// cut them: the PNG frames, the WAV's samples, the film's frames, picture
// and sound, and the captures' register writes after the state they open
// with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/vga/video_timing.h"
#include "support.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::le32;
using testing::Process;
using testing::readBytes;
using testing::TempDir;

// The frames on screen at the clip's moments, 6.5 s and 8 s into the show,
// mid-song: 6.5 s x 70.086 = 455.6 frame periods, so frame 456; 8 s x
// 70.086 = 560.7, frame 561.
constexpr std::uint64_t kFirst = 456;
constexpr std::uint64_t kLast = 561;
constexpr DotTime kStart = (kFirst - 1) * VideoTiming::kDotsPerFrame;
constexpr DotTime kEnd = kLast * VideoTiming::kDotsPerFrame;
constexpr std::uint64_t kRate = 48'000;

std::uint64_t ticks(DotTime time, std::uint64_t hz) { return time * hz / kDotClockHz; }

// The samples of a WAV's data chunk, as bytes.
std::vector<std::uint8_t> wavData(const fs::path& wav) {
  const std::vector<std::uint8_t> bytes = readBytes(wav);
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + le32(bytes, at + 4) + (le32(bytes, at + 4) & 1)) {
    if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "data") {
      return {bytes.begin() + at + 8, bytes.begin() + at + 8 + le32(bytes, at + 4)};
    }
  }
  ADD_FAILURE() << wav << ": no data chunk";
  return {};
}

// What ffmpeg decodes of `input`, as raw bytes in `format`.
std::vector<std::uint8_t> decoded(const fs::path& input, const std::vector<std::string>& format) {
  TempDir dir;
  std::vector<std::string> command = {"/usr/bin/ffmpeg", "-v", "error", "-i", input.string()};
  command.insert(command.end(), format.begin(), format.end());
  command.push_back((dir / "out").string());
  Process ffmpeg(command);
  EXPECT_EQ(ffmpeg.wait(), 0) << ffmpeg.err();
  return readBytes(dir / "out");
}

std::string probed(const fs::path& film, const std::vector<std::string>& what) {
  std::vector<std::string> command = {"/usr/bin/ffprobe", "-v", "error"};
  command.insert(command.end(), what.begin(), what.end());
  command.insert(command.end(), {"-of", "csv=p=0", film.string()});
  Process ffprobe(command);
  EXPECT_EQ(ffprobe.wait(), 0) << ffprobe.err();
  return ffprobe.out();
}

// A capture's register writes at their ticks (VGM samples, DRO milliseconds)
// and its length in ticks.
struct Capture {
  struct Write {
    std::uint64_t tick;
    int reg;
    int value;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;
  std::uint64_t length = 0;
  std::uint32_t loopOffset = 0;
};

Capture readVgm(const fs::path& file) {
  const testing::VgmCapture vgm = testing::readVgm(file);
  Capture capture{{}, vgm.length, vgm.loopOffset};
  for (const auto& [sample, reg, value] : vgm.writes) capture.writes.push_back({sample, reg, value});
  return capture;
}

Capture readDro(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  Capture capture;
  capture.length = le32(bytes, 16);
  const std::uint8_t shortDelay = bytes[23];
  const std::uint8_t longDelay = bytes[24];
  const std::size_t mapLength = bytes[25];
  std::uint64_t ms = 0;
  for (std::size_t at = 26 + mapLength; at + 2 <= bytes.size(); at += 2) {
    if (bytes[at] == shortDelay) {
      ms += bytes[at + 1] + 1u;
    } else if (bytes[at] == longDelay) {
      ms += (bytes[at + 1] + 1u) << 8;
    } else {
      capture.writes.push_back({ms, bytes[26 + bytes[at]], bytes[at + 1]});
    }
  }
  return capture;
}

// The clip's capture opens with the value of every register the full one
// wrote before the clip's start, all at its time 0, the key-on registers
// last; then come the full one's writes of the clip's time, as far from
// its start.
void expectClipOfCapture(const Capture& full, const Capture& clip, std::uint64_t startTick, std::uint64_t endTick) {
  std::map<int, int> state;
  std::vector<Capture::Write> slice;
  for (const Capture::Write& write : full.writes) {
    if (write.tick < startTick) state[write.reg] = write.value;
    if (write.tick >= startTick && write.tick < endTick)
      slice.push_back({write.tick - startTick, write.reg, write.value});
  }
  ASSERT_GE(clip.writes.size(), state.size());
  std::map<int, int> opened;
  bool keysOnSeen = false;
  for (std::size_t i = 0; i < state.size(); ++i) {
    const Capture::Write& write = clip.writes[i];
    EXPECT_EQ(write.tick, 0u) << i;
    opened[write.reg] = write.value;
    const bool keysOn = (write.reg >= 0xB0 && write.reg <= 0xB8) || write.reg == 0xBD;
    EXPECT_TRUE(keysOn || !keysOnSeen) << "register " << write.reg << " after the key-on registers";
    keysOnSeen = keysOnSeen || keysOn;
  }
  EXPECT_EQ(opened, state);
  EXPECT_TRUE(keysOnSeen) << "no note was sounding mid-song";
  EXPECT_EQ(std::vector<Capture::Write>(clip.writes.begin() + static_cast<long>(state.size()), clip.writes.end()),
            slice);
  EXPECT_EQ(clip.length, endTick - startTick);
}

TEST(Clips, EachFileOfAClipIsTheSliceOfARunFromTheStart) {
  TempDir dir;
  const auto run = [&](std::vector<std::string> arguments, const std::string& name) {
    arguments.insert(arguments.begin(), {VELKOR_BINARY, "--headless", "--png", name, "--wav", name + ".wav", "--rate",
                                         std::to_string(kRate), "--vgm", name + ".vgm", "--dro", name + ".dro"});
    return std::make_unique<Process>(arguments, dir.path());
  };
  // The PNG frames the clip keeps are those it and --png-frames both pick.
  // A lossless MP4 keeps the picture and the 48 kHz sound exact.
  const auto full = run({"--frames", "600", "--png-frames", "400-600", "--quiet"}, "full");
  const auto clip =
      run({"--from", "6.5", "--to", "8", "--png-frames", "400-520", "--record", "clip.mp4", "--lossless"}, "clip");
  ASSERT_EQ(full->wait(), 0) << full->err();
  ASSERT_EQ(clip->wait(), 0) << clip->err();
  EXPECT_EQ(clip->err(), "") << "a run that ends with its clip says nothing of it";

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "clip")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (std::uint64_t frame = kFirst; frame <= 520; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    expected.push_back(name);
  }
  ASSERT_EQ(names, expected);
  for (const std::string& name : names) {
    EXPECT_EQ(readBytes(dir / "clip" / name), readBytes(dir / "full" / name)) << name;
  }

  const std::vector<std::uint8_t> fullSound = wavData(dir / "full.wav");
  const std::vector<std::uint8_t> clipSound = wavData(dir / "clip.wav");
  const std::size_t first = 4 * ticks(kStart, kRate);
  const std::size_t end = 4 * ticks(kEnd, kRate);
  ASSERT_LE(end, fullSound.size());
  EXPECT_TRUE(clipSound == std::vector<std::uint8_t>(fullSound.begin() + first, fullSound.begin() + end))
      << "the clip's " << clipSound.size() / 4 << " samples are not the full run's " << first / 4 << " to " << end / 4;

  expectClipOfCapture(readVgm(dir / "full.vgm"), readVgm(dir / "clip.vgm"), ticks(kStart, 44'100), ticks(kEnd, 44'100));
  EXPECT_EQ(readVgm(dir / "clip.vgm").loopOffset, 0u) << "the show does not loop, nor does a clip of it";
  expectClipOfCapture(readDro(dir / "full.dro"), readDro(dir / "clip.dro"), ticks(kStart, 1000), ticks(kEnd, 1000));

  const fs::path film = dir / "clip.mp4";
  EXPECT_EQ(probed(film, {"-count_frames", "-select_streams", "v", "-show_entries", "stream=nb_read_frames"}),
            std::to_string(kLast - kFirst + 1) + "\n");
  // The first frame's fields (a list of its side data may follow).
  const std::string firstFrame =
      probed(film, {"-select_streams", "v", "-read_intervals", "%+#1", "-show_entries", "frame=key_frame,pict_type"});
  EXPECT_EQ(firstFrame.substr(0, firstFrame.find_first_of(",\n", 2)), "1,I") << "not a key frame";
  EXPECT_TRUE(decoded(film, {"-map", "0:a", "-f", "s16le"}) == clipSound) << "the film's sound is not the clip's";
  // Each graphics pixel is 5 x 3 in the film's 1600 x 1200.
  const std::vector<std::uint8_t> picture = decoded(film, {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24"});
  const std::vector<std::uint8_t> png =
      decoded(dir / "clip" / expected.front(), {"-f", "rawvideo", "-pix_fmt", "rgb24"});
  ASSERT_EQ(picture.size(), 1600u * 1200 * 3);
  ASSERT_EQ(png.size(), 320u * 400 * 3);
  std::size_t differing = 0;
  for (std::size_t y = 0; y < 400; ++y) {
    for (std::size_t x = 0; x < 320; ++x) {
      const std::size_t inFilm = ((3 * y + 1) * 1600 + 5 * x + 2) * 3;
      differing +=
          !std::equal(png.begin() + (y * 320 + x) * 3, png.begin() + (y * 320 + x + 1) * 3, picture.begin() + inFilm);
    }
  }
  EXPECT_EQ(differing, 0u) << "pixels of the film's first frame unlike frame " << kFirst << "'s";
}

// Every emulator's chip is made to the clip's start and heard from there.
TEST(Clips, EachEmulatorsWavOfAClipIsTheSliceOfARunFromTheStart) {
  TempDir dir;
  std::vector<std::unique_ptr<Process>> runs;
  for (const std::string emulator : {"woody", "ken", "satoh"}) {
    for (const auto& [name, cut] : {std::pair<std::string, std::vector<std::string>>{"full", {"--frames", "600"}},
                                    {"clip", {"--from", "6.5", "--to", "8"}}}) {
      std::vector<std::string> command = {
          VELKOR_BINARY, "--headless", "--quiet", "--opl", emulator, "--wav", name + "-" + emulator + ".wav"};
      command.insert(command.end(), cut.begin(), cut.end());
      runs.push_back(std::make_unique<Process>(command, dir.path()));
    }
  }
  for (const auto& run : runs) ASSERT_EQ(run->wait(), 0) << run->err();
  const std::uint64_t rate = 49'716;
  for (const std::string emulator : {"woody", "ken", "satoh"}) {
    const std::vector<std::uint8_t> full = wavData(dir / ("full-" + emulator + ".wav"));
    const std::vector<std::uint8_t> clip = wavData(dir / ("clip-" + emulator + ".wav"));
    const std::size_t first = 4 * ticks(kStart, rate);
    const std::size_t end = 4 * ticks(kEnd, rate);
    ASSERT_LE(end, full.size()) << emulator;
    EXPECT_TRUE(clip == std::vector<std::uint8_t>(full.begin() + first, full.begin() + end)) << emulator;
  }
}

TEST(Clips, AShowThatEndsBeforeTheClipStartsFailsAndLeavesNoFile) {
  TempDir dir;
  // Keys of one's own end the show at frame 580, long before 30 s.
  Process run({VELKOR_BINARY, "--headless", "--keys", "410:space,420:enter,430:enter,440:enter", "--from", "30",
               "--wav", "a.wav", "--png", "frames"},
              dir.path());
  EXPECT_EQ(run.wait(), 1);
  EXPECT_EQ(run.err(),
            "velkor: --from: the show ended with frame 580 at 0:08.2, before the clip's first frame, 2103\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace velkor
