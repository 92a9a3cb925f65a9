#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/front_end/front_end.h"
#include "app/front_end/player_keys.h"
#include "app/run/held_frames.h"
#include "app/run/scripted_viewer.h"
#include "app/run/show_run.h"
#include "app/sound/opl_emulators.h"
#include "app/values/moment.h"
#include "data/show_timeline.h"
#include "platform/set1_scan_codes.h"

namespace velkor {
namespace {

constexpr unsigned kLiveRate = 48'000;

std::uint64_t pictureHash(const Frame& frame) {
  std::uint64_t hash = 14'695'981'039'346'656'037ULL;
  for (const std::uint32_t pixel : frame.pixels) hash = (hash ^ pixel) * 1'099'511'628'211ULL;
  return hash ^ frame.width;
}

struct Shown {
  std::uint64_t picture = 0;
  std::vector<std::int16_t> sound;
};

// A person at a player: at given frames types bytes or seeks, and keeps the
// picture and the live sound of every frame handed over, in order.
class PlayerFrontEnd : public FrontEnd {
 public:
  std::map<std::uint64_t, std::vector<std::uint8_t>> typedAt;
  // Run on each frame handed over; may seek.
  std::function<void(std::uint64_t, Player&)> onFrame;
  // Run while the last screen is held; may seek.
  std::function<void(Player&)> onHold;
  std::uint64_t closeAfter = 40'000;  // a run that goes wrong still ends
  // The frames whose picture is kept; all where empty.
  std::set<std::uint64_t> pictured;
  std::vector<std::pair<std::uint64_t, Shown>> shown;
  Player* player = nullptr;

  std::optional<unsigned> liveSampleRate() const override { return kLiveRate; }
  // As a viewer who reaches for the player at once: the scout plays ahead.
  void attachPlayer(Player& attached) override {
    player = &attached;
    player->expectSeeks();
  }
  bool wantsPicture(std::uint64_t number) const override { return pictured.empty() || pictured.contains(number); }

  bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound,
                 std::vector<std::uint8_t>& typed) override {
    const bool kept = pictured.empty() || pictured.contains(frame.number);
    shown.push_back({frame.number, {kept ? pictureHash(frame) : 0, {liveSound.begin(), liveSound.end()}}});
    if (const auto keys = typedAt.find(frame.number); keys != typedAt.end()) {
      typed.insert(typed.end(), keys->second.begin(), keys->second.end());
    }
    if (onFrame) onFrame(frame.number, *player);
    return frame.number < closeAfter && shown.size() < 40'000;
  }
  void holdFinalScreen(const Frame&, std::chrono::milliseconds) override {
    if (onHold) onHold(*player);
  }
};

// The straight run along the standard viewer's timeline: every frame, by number.
std::map<std::uint64_t, Shown> straightRun(OplEmulator emulator, const std::set<std::uint64_t>& pictured,
                                           SoundCard card = SoundCard::AdLib) {
  RunSettings run;
  run.keys = wholeShowViewer();
  SoundSettings sound;
  sound.emulator = emulator;
  sound.card = card;
  PlayerFrontEnd person;
  person.pictured = pictured;
  ShowRun(run, sound).play(person);
  std::map<std::uint64_t, Shown> frames;
  for (auto& [number, shown] : person.shown) frames.emplace(number, std::move(shown));
  return frames;
}

// Moments to land on: the noise screen, the hold, the title screen's first
// frame, mid-song, the dialogue, the credit line.
const std::vector<std::uint64_t> kMoments{150,
                                          350,
                                          kTitleFrame,
                                          kFirstLoopFrame + 1'500,
                                          kStandardSpaceFrame + kAnswerDelayFrames + 30,
                                          wholeShowFrames()};
// Frames compared after each landing: none of them meets a standard key the
// seek run would not press.
constexpr std::uint64_t kFramesCompared = 12;

std::set<std::uint64_t> framesCompared() {
  std::set<std::uint64_t> frames;
  for (const std::uint64_t moment : kMoments) {
    for (std::uint64_t offset = 0; offset < kFramesCompared; ++offset) frames.insert(moment + offset);
  }
  return frames;
}

TEST(Player, ASeekLandsOnTheStraightRunsFrameAndSoundForEveryEmulatorBothWays) {
  // Every emulator on the AdLib, and one through a card's filter, whose
  // state goes with the chip's.
  std::vector<std::pair<OplEmulator, SoundCard>> sounds;
  for (const OplEmulatorKind& kind : oplEmulators()) sounds.emplace_back(kind.emulator, SoundCard::AdLib);
  sounds.emplace_back(OplEmulator::Woody, SoundCard::SoundBlasterPro);
  for (const auto& [emulator, card] : sounds) {
    SCOPED_TRACE(std::string(oplEmulatorName(emulator)) + (card == SoundCard::AdLib ? "" : " through a card"));
    const std::map<std::uint64_t, Shown> straight = straightRun(emulator, framesCompared(), card);
    // Forward through the moments from near the start, then back through
    // them from the end.
    std::vector<std::uint64_t> targets = kMoments;
    targets.insert(targets.end(), kMoments.rbegin() + 1, kMoments.rend());
    std::size_t next = 0;
    std::uint64_t landedAt = 0;
    std::vector<std::uint64_t> landings;
    PlayerFrontEnd person;
    person.pictured = framesCompared();
    person.pictured.insert(5);
    const auto seekNext = [&](Player& player) {
      landedAt = targets[next++];
      landings.push_back(person.shown.size());
      player.seek(landedAt);
    };
    person.onFrame = [&](std::uint64_t number, Player& player) {
      if (number == 5 || (landedAt != 0 && number == landedAt + kFramesCompared && next < targets.size())) {
        seekNext(player);
      }
    };
    // The landing on the credit line ends the program; the next seek is
    // asked while its screen is held.
    person.onHold = [&](Player& player) {
      if (next < targets.size()) seekNext(player);
    };
    RunSettings run;
    SoundSettings sound;
    sound.emulator = emulator;
    sound.card = card;
    ShowRun(run, sound).play(person);

    ASSERT_EQ(landings.size(), targets.size());
    for (std::size_t landing = 0; landing < landings.size(); ++landing) {
      const std::uint64_t target = targets[landing];
      SCOPED_TRACE("seek " + std::to_string(landing) + " to frame " + std::to_string(target));
      for (std::uint64_t offset = 0; offset < kFramesCompared; ++offset) {
        const std::size_t at = landings[landing] + offset;
        const std::size_t nextLanding = landing + 1 < landings.size() ? landings[landing + 1] : person.shown.size();
        if (at >= nextLanding) break;  // the program ended
        const auto& [number, shown] = person.shown[at];
        ASSERT_EQ(number, target + offset);
        const Shown& expected = straight.at(number);
        ASSERT_EQ(shown.picture, expected.picture) << "frame " << number;
        // The sound from the frame after the landing on is the straight run's.
        if (offset > 0) ASSERT_EQ(shown.sound, expected.sound) << "frame " << number;
      }
    }
  }
}

TEST(Player, StepsBackShowTheStraightRunsFramesAndPlayingOnIsItsSound) {
  // From mid-song, thirty steps back, past the frames held of the run's
  // own play, then on again.
  const std::uint64_t from = kFirstLoopFrame + 2'000;
  constexpr std::uint64_t kSteps = 40;
  std::set<std::uint64_t> compared;
  for (std::uint64_t number = from - kSteps; number <= from + 10; ++number) compared.insert(number);
  const std::map<std::uint64_t, Shown> straight = straightRun(OplEmulator::Woody, compared);
  PlayerFrontEnd person;
  person.pictured = compared;
  std::uint64_t steps = 0;
  person.onFrame = [&](std::uint64_t number, Player& player) {
    if ((number == from && steps == 0) || (steps > 0 && steps < kSteps)) {
      ++steps;
      player.seek(number - 1);
    } else if (steps == kSteps && number == from - kSteps + 12) {
      person.closeAfter = number;
    }
  };
  SoundSettings sound;
  sound.emulator = OplEmulator::Woody;
  ShowRun(RunSettings{}, sound).play(person);
  std::size_t at = from - 1;
  ASSERT_GT(person.shown.size(), at + kSteps + 12);
  for (std::uint64_t step = 0; step <= kSteps; ++step, ++at) {
    ASSERT_EQ(person.shown[at].first, from - step);
    ASSERT_EQ(person.shown[at].second.picture, straight.at(from - step).picture) << "frame " << from - step;
  }
  // Played on: the frame after the last step, and the sound from the one after it.
  for (std::uint64_t number = from - kSteps + 1; at < person.shown.size(); ++at, ++number) {
    const auto& [shownNumber, shown] = person.shown[at];
    ASSERT_EQ(shownNumber, number);
    ASSERT_EQ(shown.picture, straight.at(number).picture) << "frame " << number;
    if (number > from - kSteps + 1) ASSERT_EQ(shown.sound, straight.at(number).sound) << "frame " << number;
  }
}

// Frames as the adapter hands them over: graphics frames drawn over the last
// one with the rows that changed, now one row, now half the picture, now
// all; text frames with no account of their rows, some the same as the last.
struct MadeFrames {
  std::map<std::uint64_t, std::vector<std::uint32_t>> pictures;
  std::vector<std::uint8_t> changed;
  Frame last;
  std::mt19937 random{29};

  Frame next(std::uint64_t number, bool text, std::optional<std::uint32_t> changedRows = {}) {
    const std::uint32_t width = text ? 720 : 320;
    constexpr std::uint32_t kHeight = 400;
    std::vector<std::uint32_t> picture = pictures.contains(last.number) && last.width == width
                                             ? pictures[last.number]
                                             : std::vector<std::uint32_t>(width * kHeight, 0);
    changed.assign(kHeight, 0);
    const std::uint32_t rows = changedRows.value_or(std::array{1u, 40u, 200u, 400u, 0u}[random() % 5]);
    for (std::uint32_t i = 0; i < rows; ++i) {
      const std::uint32_t row = random() % kHeight;
      changed[row] = 1;
      std::fill_n(picture.begin() + row * width, width, static_cast<std::uint32_t>(number * 1000 + i));
    }
    Frame frame;
    frame.number = number;
    frame.width = width;
    frame.height = kHeight;
    if (!text && last.width == width) {
      frame.rowsChanged = changed;
      frame.changedSince = last.number;
    }
    pictures[number] = std::move(picture);
    frame.pixels = pictures[number];
    last = frame;
    return frame;
  }
};

void expectHeldAsMade(HeldFrames& held, const MadeFrames& made, std::uint64_t newest) {
  bool dropped = false;
  for (std::uint64_t number = newest; number >= 1; --number) {
    const Frame* found = held.find(number);
    if (!found) {
      dropped = true;
      continue;
    }
    ASSERT_FALSE(dropped) << "frame " << number << " is held, a later one is not";
    EXPECT_EQ(found->number, number);
    EXPECT_TRUE(found->rowsChanged.empty());
    ASSERT_TRUE(std::ranges::equal(found->pixels, made.pictures.at(number))) << "frame " << number;
  }
  EXPECT_NE(held.find(newest), nullptr);
}

TEST(Player, FramesHeldArePutTogetherAgainAsTheyWere) {
  HeldFrames held;
  MadeFrames made;
  std::uint64_t number = 0;
  // Enough frames that the oldest go: a whole picture is 0.5 to 1.2 MB.
  for (; number < 380; ++number) held.hold(made.next(number + 1, number / 50 % 3 == 2));
  expectHeldAsMade(held, made, number);
  EXPECT_EQ(held.find(1), nullptr);

  // Back and on again: the frames from the moment are made anew, with no
  // account or with one against the last frame still held, of a row each.
  held.dropFrom(number - 30);
  number -= 31;
  made.last = {};
  made.last.number = number;
  made.last.width = 320;
  for (int i = 0; i < 20; ++i, ++number) held.hold(made.next(number + 1, false, 1));
  expectHeldAsMade(held, made, number);
  EXPECT_EQ(held.find(number + 1), nullptr);
}

TEST(Player, TheTimelineIsTheStandardViewersUntilKeysAreWaitedFor) {
  std::vector<TimelineView> seen;
  PlayerFrontEnd person;
  person.onFrame = [&](std::uint64_t number, Player& player) {
    if (number == 1 || number == kStandardSpaceFrame + 100) seen.push_back(player.timeline());
    if (number == kStandardSpaceFrame + 100) player.seek(player.timeline().lastFrame);
  };
  ShowRun(RunSettings{}, SoundSettings{}).play(person);
  ASSERT_EQ(seen.size(), 2u);
  const std::vector<PhaseStart> standard{{ShowPhase::Noise, 1},
                                         {ShowPhase::Hold, 1 + kNoiseFrames},
                                         {ShowPhase::TitleScreen, kTitleFrame},
                                         {ShowPhase::Dialogue, kStandardSpaceFrame},
                                         {ShowPhase::TextScreen, wholeShowFrames()}};
  EXPECT_EQ(seen[0].phases, standard);
  EXPECT_EQ(seen[0].lastFrame, wholeShowFrames());
  // Waiting on the title screen past the standard viewer's moment, the
  // timeline's end moves on with it.
  const std::uint64_t late = kStandardSpaceFrame + 101;
  EXPECT_EQ(seen[1].phaseAt(late - 1), ShowPhase::TitleScreen);
  EXPECT_EQ(seen[1].phaseAt(late), ShowPhase::Dialogue);
  EXPECT_EQ(seen[1].lastFrame, wholeShowFrames() + 101);
  // And a seek to its end lands on the credit line, which the program then
  // ends with.
  EXPECT_EQ(person.shown.back().first, wholeShowFrames() + 101);
}

TEST(Player, SeekingBackPastAKeyDropsIt) {
  // The space bar ends the title screen at frame `pressed`; the seek back
  // to before it leaves the show waiting there again.
  const std::uint64_t pressed = kFirstLoopFrame + 200;
  PlayerFrontEnd person;
  person.typedAt = {{pressed, {set1::kSpace}}, {pressed + 3, {set1::kSpace | kBreakBit}}};
  std::vector<TimelineView> seen;
  bool wentBack = false;
  person.onFrame = [&](std::uint64_t number, Player& player) {
    if (number == pressed + 20 && !wentBack) {
      seen.push_back(player.timeline());
      wentBack = true;
      person.typedAt.clear();
      person.closeAfter = pressed + 21;
      player.seek(pressed - 50);
    } else if (wentBack && number == pressed + 20) {
      seen.push_back(player.timeline());
    }
  };
  ShowRun(RunSettings{}, SoundSettings{}).play(person);
  ASSERT_EQ(seen.size(), 2u);
  // The program reads the port in the pass after the key went down.
  EXPECT_EQ(seen[0].phaseAt(pressed + 1), ShowPhase::Dialogue);
  EXPECT_EQ(seen[1].phaseAt(pressed + 20), ShowPhase::TitleScreen);
}

TEST(Player, KeysAskForTheirMoments) {
  TimelineView timeline;
  timeline.frame = 1'000;
  timeline.lastFrame = 4'001;
  const std::uint64_t fiveSeconds = frameAt(frameStartTime(1'000) + 5'000'000);
  const struct {
    int usage;
    std::uint64_t frame;
  } cases[] = {
      {0x4F, fiveSeconds},                         // Right
      {0x50, frameAt(frameStartTime(1'000) - 5'000'000)},  // Left
      {0x0F, frameAt(frameStartTime(1'000) + 10'000'000)},  // L
      {0x36, 999},                                 // ,
      {0x37, 1'001},                               // .
      {0x4A, 1},                                   // Home
      {0x4D, 4'001},                               // End
      {0x27, 1},                                   // 0
      {0x22, 1 + 4'000 * 5 / 10},                  // 5
      {0x26, 1 + 4'000 * 9 / 10},                  // 9
  };
  for (const auto& [usage, frame] : cases) {
    EXPECT_EQ(playerKeyTarget(usage, timeline), frame) << "usage " << usage;
  }
  EXPECT_FALSE(playerKeyTarget(0x2C, timeline).has_value());  // the space bar goes to the show
  timeline.frame = 20;
  EXPECT_EQ(playerKeyTarget(0x0D, timeline), 1u);  // J, held at the start
  timeline.frame = 3'990;
  EXPECT_EQ(playerKeyTarget(0x0F, timeline), 4'001u);  // L, held at the end
}

}  // namespace
}  // namespace velkor
