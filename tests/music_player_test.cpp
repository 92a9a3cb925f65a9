// The music player on the machine: what it writes to the synthesiser ports
// and when, over whole passes of the song, and what stopAll leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/sound/opl_synth.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "song_module.h"

namespace velkor {
namespace {

constexpr std::array<std::uint8_t, 9> kModulators{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// Ticks of one pass of the song: 32 ticks play 9 rows.
constexpr double kPassTicks = SongPassRows * 32.0 / 9.0;

struct LoggedWrite {
  std::uint64_t tick;
  std::uint8_t reg;
  std::uint8_t value;
  bool operator==(const LoggedWrite& other) const { return reg == other.reg && value == other.value; }
};

// Keeps every register write with the number of the tick that made it.
class WriteLog : public OplListener {
 public:
  void oplWrite(const OplWrite& write) override { writes.push_back({tick, write.reg, write.value}); }
  std::uint64_t tick = 0;
  std::vector<LoggedWrite> writes;
};

// A machine with the player on it, driven as the frame loop drives it.
class PlayerRig {
 public:
  PlayerRig() { pc.opl().addListener(&log); }

  void ticks(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      ++log.tick;
      music.tick();
    }
  }
  // Two ticks, then on to the end of the frame.
  void frames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      ticks(2);
      pc.waitForEvent();
    }
  }
  std::vector<LoggedWrite> take() { return std::exchange(log.writes, {}); }

  Machine pc;
  WriteLog log;
  MusicPlayer music{pc};
};

// The writes that silence the synthesiser.
std::vector<LoggedWrite> silence() {
  std::vector<LoggedWrite> writes;
  for (std::uint8_t channel = 0; channel < 9; ++channel)
    writes.push_back({0, static_cast<std::uint8_t>(0xB0 + channel), 0});
  for (const std::uint8_t modulator : kModulators) {
    for (const std::uint8_t op : {modulator, static_cast<std::uint8_t>(modulator + 3)}) {
      writes.push_back({0, static_cast<std::uint8_t>(0x40 + op), 0x3F});
      writes.push_back({0, static_cast<std::uint8_t>(0x80 + op), 0x0F});
    }
  }
  writes.push_back({0, 0xBD, 0});
  return writes;
}

TEST(MusicPlayer, InitialiseAndStopAllWriteTheSameSilence) {
  PlayerRig rig;
  rig.music.initialise(SongModule);
  EXPECT_EQ(rig.take(), silence());
  rig.music.startSong(0);
  rig.ticks(500);
  rig.take();
  rig.music.stopAll();
  EXPECT_EQ(rig.take(), silence());
}

TEST(MusicPlayer, TicksWriteNothingBeforeStartSongOrAfterStopAll) {
  PlayerRig rig;
  rig.ticks(10);
  rig.music.initialise(SongModule);
  rig.take();
  rig.ticks(100);
  EXPECT_TRUE(rig.take().empty());
  rig.music.startSong(0);
  rig.ticks(100);
  EXPECT_FALSE(rig.take().empty());
  rig.music.stopAll();
  rig.take();
  rig.ticks(1000);
  EXPECT_TRUE(rig.take().empty());
}

TEST(MusicPlayer, StartSongAfterStopAllStartsAfresh) {
  PlayerRig rig;
  rig.music.initialise(SongModule);
  rig.music.startSong(0);
  rig.take();
  rig.ticks(700);
  const auto first = rig.take();
  rig.music.stopAll();
  rig.music.startSong(0);
  rig.take();
  rig.ticks(700);
  EXPECT_EQ(rig.take(), first);
}

struct NoteStart {
  std::uint64_t tick;
  std::uint8_t channel;
  std::uint16_t frequency;  // block and F-number as written to Ax/Bx
};

// A new note keys its channel off and on again in one tick.
std::vector<NoteStart> noteStarts(const std::vector<LoggedWrite>& writes) {
  std::vector<NoteStart> starts;
  std::array<bool, 9> keyedOff{};
  std::array<std::uint8_t, 9> low{};
  for (const LoggedWrite& write : writes) {
    if (write.reg >= 0xA0 && write.reg <= 0xA8) low[write.reg - 0xA0] = write.value;
    if (write.reg < 0xB0 || write.reg > 0xB8) continue;
    const std::size_t channel = write.reg - 0xB0;
    if (write.value == 0) {
      keyedOff[channel] = true;
    } else if ((write.value & 0x20) && keyedOff[channel]) {
      starts.push_back({write.tick, static_cast<std::uint8_t>(channel),
                        static_cast<std::uint16_t>((write.value & 0x1F) << 8 | low[channel])});
      keyedOff[channel] = false;
    } else {
      keyedOff[channel] = false;
    }
  }
  return starts;
}

TEST(MusicPlayer, OnlyChannelsZeroAndOneEverKeyOn) {
  PlayerRig rig;
  rig.music.initialise(SongModule);
  rig.music.startSong(0);
  rig.ticks(static_cast<std::uint64_t>(kPassTicks) + 200);
  std::array<int, 9> keyOns{};
  for (const LoggedWrite& write : rig.take()) {
    if (write.reg >= 0xB0 && write.reg <= 0xB8 && (write.value & 0x20)) ++keyOns[write.reg - 0xB0];
  }
  EXPECT_GT(keyOns[0], 0);
  EXPECT_GT(keyOns[1], 0);
  for (std::size_t channel = 2; channel < 9; ++channel) EXPECT_EQ(keyOns[channel], 0) << "channel " << channel;
}

TEST(MusicPlayer, SongRepeatsWithoutAGap) {
  PlayerRig rig;
  rig.music.initialise(SongModule);
  rig.music.startSong(0);
  const auto passes = static_cast<std::uint64_t>(2.5 * kPassTicks);
  rig.ticks(passes);
  const auto starts = noteStarts(rig.take());
  ASSERT_FALSE(starts.empty());
  // Every note of the first pass and a half comes again one pass later, to
  // within the tick the row falls in: no row is lost or added at the jump.
  std::size_t checked = 0;
  for (const NoteStart& start : starts) {
    if (start.tick + kPassTicks + 2 > passes) break;
    const bool repeated = std::any_of(starts.begin(), starts.end(), [&](const NoteStart& later) {
      return later.channel == start.channel && later.frequency == start.frequency &&
             std::abs(static_cast<double>(later.tick) - static_cast<double>(start.tick) - kPassTicks) < 1.0;
    });
    EXPECT_TRUE(repeated) << "note at tick " << start.tick << " on channel " << int(start.channel);
    ++checked;
  }
  EXPECT_GT(checked, starts.size() / 2);
}

TEST(MusicPlayer, StopAllInTheMiddleOfANoteIsSilentWithinAMillisecond) {
  PlayerRig rig;
  OplSynth synth;
  rig.pc.opl().addListener(&synth);
  rig.music.initialise(SongModule);
  rig.music.startSong(0);
  rig.frames(700);  // ten seconds in: the lead and the bass both sound
  rig.ticks(2);
  const DotTime stop = rig.pc.clock().now();
  rig.music.stopAll();
  std::vector<std::int16_t> before;
  synth.renderUntil(stop, before);
  const std::size_t lastTenMs = 2 * synth.sampleAt(kDotClockHz / 100);
  double energy = 0;
  for (std::size_t i = before.size() - lastTenMs; i < before.size(); ++i) energy += double(before[i]) * before[i];
  EXPECT_GT(std::sqrt(energy / static_cast<double>(lastTenMs)), 300.0) << "no note was sounding";

  std::vector<std::int16_t> after;
  synth.renderUntil(stop + kDotClockHz / 1000, after);
  const std::size_t quietFrom = after.size();
  synth.renderUntil(stop + kDotClockHz / 10, after);
  const auto loudest = std::max_element(after.begin() + static_cast<std::ptrdiff_t>(quietFrom), after.end(),
                                        [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
  // A silent operator of the emulator still puts out -1 in the negative half
  // of its wave: the two music channels can idle at -2, far below hearing.
  EXPECT_LE(std::abs(*loudest), 2) << "sample " << (loudest - after.begin()) / 2 << " after the stop";
}

}  // namespace
}  // namespace velkor
