#include "app/web/page_player.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/front_end/player_keys.h"
#include "app/front_end/seek_bar.h"
#include "app/values/moment.h"

namespace {

// clang-format off
// The bar's look: its height, and its colours as R, G, B bytes: ground,
// marker, text, then each phase's and its played part's in ShowPhase's order.
EM_JS(void, pageBarLook, (double heightShare, int minimumHeight, int touchHeight, double groundOpacity, int idleMs,
                          const std::uint8_t* colours, int phases), {
  if (!Module.page.barLook) return;
  const colour = (at) => [HEAPU8[colours + at], HEAPU8[colours + at + 1], HEAPU8[colours + at + 2]];
  const phase = [];
  const played = [];
  for (let at = 0; at < phases; ++at) {
    phase.push(colour(9 + 6 * at));
    played.push(colour(12 + 6 * at));
  }
  Module.page.barLook({ heightShare, minimumHeight, touchHeight, groundOpacity, idleMs, ground: colour(0),
                        marker: colour(3), text: colour(6), phase, played });
});
// The timeline with frame `frame` on screen: the bar's label, the time as
// a player shows it, the link's seconds, the frame's time and the
// timeline's end in seconds, the bar's position, the phase's name and the
// bar's segments as [phase, from, to] each.
EM_JS(void, pageBar, (double frame, const char* label, const char* moment, const char* seconds, double time,
                      double duration, double position, const char* phase, const double* segments, int count,
                      double lastFrame), {
  const parts = [];
  for (let at = 0; at < count; ++at) {
    const base = (segments >> 3) + 3 * at;
    parts.push({ phase: HEAPF64[base], from: HEAPF64[base + 1], to: HEAPF64[base + 2] });
  }
  Module.page.bar({ frame, label: UTF8ToString(label), moment: UTF8ToString(moment), seconds: UTF8ToString(seconds),
                    time, duration, position, phase: UTF8ToString(phase), segments: parts, lastFrame });
});
// The moment the page asks to be read (Module.page.moment), and why it is none.
EM_JS(int, pageMomentLength, (), { return lengthBytesUTF8(Module.page.moment); });
EM_JS(void, pageMomentText, (char* text, int room), { stringToUTF8(Module.page.moment, text, room); });
EM_JS(void, pageMomentRefused, (const char* reason), { Module.page.momentRefused(UTF8ToString(reason)); });
// clang-format on

struct PagePlayer {
  velkor::Player* player = nullptr;
  bool seekAsked = false;
};

PagePlayer& pagePlayer() {
  static PagePlayer playing;
  return playing;
}

constexpr int kMicrosecondsPerSecond = 1'000'000;
constexpr std::array kPhases{velkor::ShowPhase::Noise, velkor::ShowPhase::Hold, velkor::ShowPhase::TitleScreen,
                             velkor::ShowPhase::Dialogue, velkor::ShowPhase::TextScreen};

double secondsOf(velkor::ShowMicroseconds time) { return static_cast<double>(time) / kMicrosecondsPerSecond; }

// The frame a number from the script names: whole, at least 1.
std::uint64_t frameNumber(double frame) {
  return std::isfinite(frame) && frame >= 1 ? static_cast<std::uint64_t>(frame) : 1;
}

// The timeline as it stands, with `frame` on screen.
velkor::TimelineView timelineWith(double frame) {
  velkor::TimelineView view = pagePlayer().player->timeline();
  view.frame = frameNumber(frame);
  return view;
}

}  // namespace

namespace velkor {

void attachPagePlayer(Player* player) { pagePlayer() = {player, false}; }

bool takeSeekLanding() { return std::exchange(pagePlayer().seekAsked, false); }

void tellBarLook() {
  std::array<std::uint8_t, 3 * (3 + 2 * kPhases.size())> colours{};
  std::size_t at = 0;
  const auto add = [&](BarColour colour) {
    colours[at++] = colour.red;
    colours[at++] = colour.green;
    colours[at++] = colour.blue;
  };
  add(kSeekBarGround);
  add(kSeekBarMarker);
  add(kSeekBarText);
  for (const ShowPhase phase : kPhases) {
    add(phaseColour(phase));
    add(playedColour(phase));
  }
  pageBarLook(kSeekBarHeightShare, kSeekBarMinimumHeight, kSeekBarTouchHeight, kSeekBarGroundOpacity,
              static_cast<int>(std::chrono::milliseconds(kSeekBarIdle).count()), colours.data(),
              static_cast<int>(kPhases.size()));
}

}  // namespace velkor

// Asks the run for frame `frame` next (held within the timeline): the page
// then has the run go on, and the next frame it hands over is that one.
extern "C" EMSCRIPTEN_KEEPALIVE void velkor_seek(double frame) {
  PagePlayer& playing = pagePlayer();
  if (!playing.player || !playing.player->canSeek()) return;
  playing.player->expectSeeks();
  // Held within the timeline here too: a seek from the last screen replays the show up to it.
  playing.player->seek(std::min(frameNumber(frame), playing.player->timeline().lastFrame));
  playing.seekAsked = true;
}

// Hands the page the timeline with frame `frame` on screen (Module.page.bar);
// returns 0 while no run plays.
extern "C" EMSCRIPTEN_KEEPALIVE int velkor_bar(double frame) {
  using namespace velkor;
  if (!pagePlayer().player) return 0;
  const TimelineView view = timelineWith(frame);
  std::array<double, 3 * kPhases.size()> segments{};
  int count = 0;
  for (const BarSegment& segment : barSegments(view)) {
    if (count == static_cast<int>(kPhases.size())) break;
    segments[3 * count] = static_cast<double>(segment.phase);
    segments[3 * count + 1] = segment.from;
    segments[3 * count + 2] = segment.to;
    ++count;
  }
  const std::string label = barLabel(view);
  const std::string moment = momentText(view.frame);
  const std::string seconds = momentSeconds(view.frame);
  const std::string phase(phaseName(view.phaseAt(view.frame)));
  pageBar(static_cast<double>(view.frame), label.c_str(), moment.c_str(), seconds.c_str(),
          secondsOf(frameStartTime(view.frame)), secondsOf(frameStartTime(view.lastFrame)), barPosition(view),
          phase.c_str(), segments.data(), count, static_cast<double>(view.lastFrame));
  return 1;
}

// The frame under a point at `fraction` of the bar; 0 while no run plays.
extern "C" EMSCRIPTEN_KEEPALIVE double velkor_frame_at_bar(double fraction) {
  using namespace velkor;
  if (!pagePlayer().player) return 0;
  return static_cast<double>(frameAtBar(pagePlayer().player->timeline(), fraction));
}

// The frame the player key at USB usage `usage` asks for with frame `frame`
// on screen; 0 for a key that is no player key, or while no run plays.
extern "C" EMSCRIPTEN_KEEPALIVE double velkor_key_target(int usage, double frame) {
  using namespace velkor;
  if (!pagePlayer().player) return 0;
  const std::optional<std::uint64_t> target = playerKeyTarget(usage, timelineWith(frame));
  return target ? static_cast<double>(*target) : 0;
}

// The frame on screen at the moment Module.page.moment names ("42.5",
// "0:42.5"), as --from reads one; 0 where it names none, and the reason goes
// to Module.page.momentRefused.
extern "C" EMSCRIPTEN_KEEPALIVE double velkor_moment() {
  using namespace velkor;
  std::string text(static_cast<std::size_t>(pageMomentLength()) + 1, '\0');
  pageMomentText(text.data(), static_cast<int>(text.size()));
  text.pop_back();
  try {
    return static_cast<double>(frameAt(parseMoment(text)));
  } catch (const std::invalid_argument& error) {
    pageMomentRefused(error.what());
    return 0;
  }
}
