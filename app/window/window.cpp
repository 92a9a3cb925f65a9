#include "app/window/window.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/audio_device/audio_output.h"
#include "app/files/output_file.h"
#include "app/files/png_writer.h"
#include "app/front_end/frame_pacer.h"
#include "app/front_end/front_end.h"
#include "app/front_end/player_keys.h"
#include "app/front_end/seek_bar.h"
#include "app/front_end/set1_keys.h"
#include "app/process_end/process_end.h"
#include "app/quoting/quoted.h"
#include "app/window/sdl_screen.h"

namespace velkor {

// SDL names keys by their USB keyboard usage codes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_RGUI == 231);

namespace {

constexpr std::chrono::milliseconds kHoldPoll{50};

// A name in `directory` that nothing has yet, not even a link: a name of
// our own choosing is never written through one planted there.
std::filesystem::path screenshotPath(const std::filesystem::path& directory, std::uint64_t frameNumber) {
  char name[64];
  std::snprintf(name, sizeof name, "velkor-frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
  std::filesystem::path path = directory / name;
  std::error_code error;
  for (int copy = 2; std::filesystem::exists(std::filesystem::symlink_status(path, error)); ++copy) {
    std::snprintf(name, sizeof name, "velkor-frame-%06llu-%d.png", static_cast<unsigned long long>(frameNumber), copy);
    path = directory / name;
  }
  return path;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Shows each frame at its time, plays the live sound on the host's device
// and takes the viewer's keys. Should the device go away, the show goes on
// in silence. Escape (ends the program as closing the window does), P or
// Pause, M, C, I, F11, F12 and Alt+Enter are the window's own, and the player
// keys (player_keys) and the seek bar are the player's; the other keys go
// to the run. A seek lands on the next frame handed over, which the sound
// and the schedule start again from. I shows the inspector beside the
// picture, of the frame on screen whatever the show does (paused, stepped,
// sought); the pointer on a scan line of the picture or the inspector names it.
class WindowFrontEnd : public FrontEnd {
 public:
  // `audio` may be null: there is no sound device.
  // F12 saves into `screenshots`; `stats` reports the pacing at the end.
  WindowFrontEnd(std::unique_ptr<SdlScreen> screen, std::unique_ptr<AudioOutput> audio,
                 std::filesystem::path screenshots, bool stats, WindowMoments moments, bool inspecting)
      : screen_(std::move(screen)),
        audio_(std::move(audio)),
        hadAudio_(audio_ != nullptr),
        screenshots_(std::move(screenshots)),
        reportStats_(stats),
        startAt_(moments.from),
        pauseAt_(moments.to),
        start_(WallClock::now()),
        cpuAtStart_(cpuSeconds()),
        inspecting_(inspecting) {}

  std::optional<unsigned> liveSampleRate() const override {
    if (!audio_) return std::nullopt;
    return audio_->sampleRate();
  }

  void attachPlayer(Player& player) override { player_ = &player; }

  bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound,
                 std::vector<std::uint8_t>& typed) override {
    if (const std::optional<std::uint64_t> from = std::exchange(startAt_, std::nullopt)) {
      if (*from != frame.number && askSeek(*from)) return true;
    }
    if (seekAsked_) {
      // The frame the seek asked for: the sound and the schedule start again here.
      seekAsked_.reset();
      pacer_.restart();
      if (audio_) audio_->restart();
    }
    if (pauseAt_ && frame.number == *pauseAt_) {
      pauseAt_.reset();
      paused_ = true;
      showState();
    }
    // Sound first, before the wait: the device must have it before its time
    // comes. A frame stepped to while paused keeps its sound to itself.
    if (audio_ && !paused_) {
      if (muted_) {
        silence_.assign(liveSound.size(), 0);
        liveSound = silence_;
      }
      audio_->push(liveSound);
    }
    if (!paused_) releaseSound();
    WallTime due = pacer_.dueTime(frame.end, WallClock::now());
    if (pacer_.resynced() && audio_) audio_->restart();
    std::this_thread::sleep_until(due);
    if (!handleEvents(frame, typed)) return false;
    if (seekAsked_) return true;
    if (paused_ && !waitWhilePaused(frame, typed, due)) return false;
    if (seekAsked_) return true;
    if (FramePacer::isNewest(due, WallClock::now())) {
      present(frame);
      stats_.presented(WallClock::now());
    } else {
      stats_.passedOver();
    }
    return true;
  }

  // A seek asked meanwhile ends the hold at once, for the run to play to it.
  void holdFinalScreen(const Frame& frame, std::chrono::milliseconds hold) override {
    if (audio_) audio_->endOfSound();
    present(frame);
    const WallTime until = WallClock::now() + hold;
    for (WallTime now = WallClock::now(); now < until; now = WallClock::now()) {
      // A signal is seen within a poll's time, and the bar hides within one.
      const auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(until - now), kHoldPoll);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(wait.count()) + 1) == 0) {
        if (endingSignal() != 0) return;
        if (barDrawn_) present(frame);
        continue;
      }
      if (event.type == SDL_QUIT) return;
      if (event.type == SDL_KEYDOWN) {
        // The player keys seek, and F11, F12 and Alt+Enter still do their
        // work; any other key ends the wait.
        const SDL_Scancode code = event.key.keysym.scancode;
        if (isPlayerKey(code)) {
          usePlayerKey(code);
        } else if (!event.key.repeat) {
          if (!isWindowKey(event.key) || code == SDL_SCANCODE_ESCAPE) return;
          useWindowKey(code, frame);
        }
      }
      handleMouse(event);
      seekDragged();
      if (seekAsked_) return;
      if (event.type == SDL_WINDOWEVENT) screen_->repaintAll();
      present(frame);
    }
  }

  void runEnded(const ShowOutcome&) override {
    if (!reportStats_) return;
    const double seconds = std::chrono::duration<double>(WallClock::now() - start_ - pausedFor_).count();
    std::fprintf(stderr, "velkor: stats: frames: %s\n", framesSummary().c_str());
    std::fprintf(stderr, "velkor: stats: sound: %s\n", soundSummary().c_str());
    std::fprintf(stderr, "velkor: stats: %.1f%% of one core over %.1f s\n",
                 100.0 * (cpuSeconds() - cpuAtStart_) / seconds, seconds);
  }

 private:
  std::string framesSummary() const {
    return stats_.summary() + "; " + std::to_string(pacer_.resyncs()) + " restarts of the schedule";
  }
  std::string soundSummary() const {
    if (audio_) return audio_->summary();
    return hadAudio_ ? "none (the device went away)" : "none";
  }

  // Holds picture, model and sound where they are until P or Pause comes
  // again, or a seek is asked (which leaves the show paused at the frame it
  // lands on); the show then goes on as if no time had passed: the frame at
  // hand (due at `due`), the schedule and the figures of --stats all leave
  // the pause out. Returns false when the window is closed meanwhile.
  bool waitWhilePaused(const Frame& frame, std::vector<std::uint8_t>& typed, WallTime& due) {
    const WallTime start = WallClock::now();
    holdSound();
    present(frame);
    while (paused_ && !seekAsked_ && endingSignal() == 0) {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(kHoldPoll.count()));
      if (!handleEvents(frame, typed)) return false;
      present(frame);
    }
    const WallClock::duration pause = WallClock::now() - start;
    due += pause;
    pacer_.delay(pause);
    stats_.paused(pause);
    pausedFor_ += pause;
    // After a seek the sound goes on with the frame it lands on, once the show does.
    if (!seekAsked_) releaseSound();
    return true;
  }

  void holdSound() {
    if (audio_) audio_->pause();
    soundHeld_ = true;
  }
  void releaseSound() {
    if (soundHeld_ && audio_) audio_->resume();
    soundHeld_ = false;
  }

  void showState() {
    std::string title = kWindowTitle;
    if (paused_) title += " - paused";
    if (muted_) title += " - muted";
    screen_->setTitle(title);
  }

  // The frame, with the seek bar over it while it shows and the inspector
  // beside it while it is on.
  void present(const Frame& frame) {
    barDrawn_ = player_ != nullptr && WallClock::now() < barUntil_;
    std::optional<SeekBarContent> bar;
    if (barDrawn_) bar.emplace(player_->timeline(), player_->canSeek());
    std::optional<InspectorContent> inspector;
    if (inspecting_ && player_ != nullptr) {
      // The line under the pointer as the picture lies now, the window's
      // size having changed or not.
      const std::optional<unsigned> hovered =
          pointer_ ? screen_->scanLineAt(pointer_->first, pointer_->second) : std::nullopt;
      inspector.emplace(player_->inspection(), hovered);
    }
    screen_->show(frame, bar ? &*bar : nullptr, inspector ? &*inspector : nullptr);
  }

  // Returns false when the window has been closed, or Escape pressed. Once
  // a seek is asked the events after it wait for the frame it lands on: an
  // F12 after a key that seeks saves the frame sought. A drag seeks once,
  // to where the pointer has come by the next event that is no move.
  bool handleEvents(const Frame& frame, std::vector<std::uint8_t>& typed) {
    SDL_PumpEvents();
    SDL_Event event;
    while (!seekAsked_ && SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      if (draggedTo_ && event.type != SDL_MOUSEMOTION) {
        seekDragged();
        continue;
      }
      SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
      switch (event.type) {
        case SDL_QUIT:
          return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return false;
          handleKey(event.key, frame, typed);
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.reset();
          screen_->repaintAll();
          break;
        case SDL_AUDIODEVICEREMOVED:
          if (audio_ && !event.adevice.iscapture && audio_->device() == event.adevice.which) {
            std::fprintf(stderr, "velkor: the sound device went away; the show goes on in silence\n");
            audio_.reset();
          }
          break;
        default:
          handleMouse(event);
          break;
      }
    }
    seekDragged();
    return true;
  }

  void handleKey(const SDL_KeyboardEvent& key, const Frame& frame, std::vector<std::uint8_t>& typed) {
    const bool down = key.type == SDL_KEYDOWN;
    const SDL_Scancode code = key.keysym.scancode;
    // The player's keys repeat while held, as a player's do.
    if (isPlayerKey(code)) {
      if (down) usePlayerKey(code);
      return;
    }
    if (down && !key.repeat && isWindowKey(key)) {
      windowKeysDown_.insert(code);
      useWindowKey(code, frame);
      return;
    }
    if (!down && windowKeysDown_.erase(code) > 0) return;
    // Typematic repeat is not modelled.
    if (key.repeat) return;
    if (const std::optional<Set1Key> set1 = set1KeyForUsage(code)) appendSet1Bytes(*set1, !down, typed);
  }

  // The bar shows for a while; where `reached` the viewer has reached for
  // the player itself (a player key, the pointer on the bar, a click), not
  // only moved the pointer over the picture.
  void showBar(bool reached) {
    barUntil_ = WallClock::now() + kSeekBarIdle;
    if (reached && player_ != nullptr) player_->expectSeeks();
  }

  void usePlayerKey(SDL_Scancode code) {
    showBar(true);
    if (!seekable()) return;
    const TimelineView& from = player_->timeline();
    const std::optional<std::uint64_t> target = playerKeyTarget(code, from);
    if (stepsFrame(code) && !paused_) {
      paused_ = true;
      showState();
    }
    if (target && *target != from.frame) askSeek(*target);
  }

  // The pointer shows the bar; a click on it, or a drag from there, seeks.
  // On a scan line, with the inspector on, it names the line.
  void handleMouse(const SDL_Event& event) {
    switch (event.type) {
      case SDL_MOUSEMOTION:
        showBar(screen_->onSeekBar(event.motion.x, event.motion.y));
        pointer_ = {event.motion.x, event.motion.y};
        if (dragging_ && (event.motion.state & SDL_BUTTON_LMASK) != 0) draggedTo_ = event.motion.x;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A click shows the bar as a move does: one on its place seeks even
        // where it came before the bar was drawn.
        showBar(true);
        if (event.button.button != SDL_BUTTON_LEFT || !screen_->onSeekBar(event.button.x, event.button.y)) break;
        dragging_ = seekable();
        if (dragging_) seekToBar(event.button.x);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) dragging_ = false;
        break;
      default:
        break;
    }
  }

  void seekDragged() {
    if (const std::optional<int> x = std::exchange(draggedTo_, std::nullopt); x && !seekAsked_) seekToBar(*x);
  }

  void seekToBar(int x) {
    const TimelineView& from = player_->timeline();
    const std::uint64_t target = frameAtBar(from, screen_->seekBarFractionAt(x));
    if (target != from.frame) askSeek(target);
  }

  // Whether the run takes seeks; says once that it does not.
  bool seekable() {
    if (player_ == nullptr) return false;
    if (player_->canSeek()) return true;
    if (!saidNoSeeking_) {
      std::fprintf(stderr, "velkor: seeking is off while the run writes files\n");
      saidNoSeeking_ = true;
    }
    return false;
  }

  // Returns whether the seek is taken.
  bool askSeek(std::uint64_t frame) {
    if (!seekable()) return false;
    player_->seek(frame);
    seekAsked_ = frame;
    return true;
  }

  void useWindowKey(SDL_Scancode code, const Frame& frame) {
    switch (code) {
      case SDL_SCANCODE_F12:
        saveScreenshot(frame);
        break;
      case SDL_SCANCODE_P:
      case SDL_SCANCODE_PAUSE:
        paused_ = !paused_;
        showState();
        break;
      case SDL_SCANCODE_M:
        muted_ = !muted_;
        showState();
        break;
      case SDL_SCANCODE_C:
        if (const std::optional<std::string> reason = screen_->toggleCrt()) {
          std::fprintf(stderr, "velkor: no CRT look: %s\n", printable(*reason).c_str());
        }
        break;
      case SDL_SCANCODE_I:
        inspecting_ = !inspecting_;
        screen_->makeRoomForInspector(inspecting_);
        break;
      default:
        screen_->toggleFullscreen();
        break;
    }
  }

  static bool isWindowKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    return code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_P || code == SDL_SCANCODE_PAUSE ||
           code == SDL_SCANCODE_M || code == SDL_SCANCODE_C || code == SDL_SCANCODE_I || code == SDL_SCANCODE_F11 ||
           code == SDL_SCANCODE_F12 ||
           ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
  }

  void saveScreenshot(const Frame& frame) const {
    const std::filesystem::path path = screenshotPath(screenshots_, frame.number);
    try {
      writePng(frame, path);
      std::fprintf(stderr, "velkor: screenshot %s\n", shellQuoted(path.native()).c_str());
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "velkor: no screenshot: %s\n", printable(error.what()).c_str());
    }
  }

  std::unique_ptr<SdlScreen> screen_;
  std::unique_ptr<AudioOutput> audio_;
  bool hadAudio_;
  std::filesystem::path screenshots_;
  bool reportStats_;
  std::optional<std::uint64_t> startAt_;  // --from, sought on the first frame
  std::optional<std::uint64_t> pauseAt_;  // --to, paused at once
  WallTime start_;
  WallClock::duration pausedFor_{};  // left out of the run's time in --stats
  double cpuAtStart_;
  FramePacer pacer_;
  PacingStats stats_;
  std::unordered_set<int> windowKeysDown_;
  bool paused_ = false;
  bool soundHeld_ = false;  // the device held by a pause
  bool muted_ = false;
  std::vector<std::int16_t> silence_;
  Player* player_ = nullptr;
  std::optional<std::uint64_t> seekAsked_;  // the frame the next one handed over is
  bool saidNoSeeking_ = false;
  WallTime barUntil_{};  // the seek bar shows until then
  bool barDrawn_ = false;
  bool inspecting_;                             // the inspector beside the picture
  std::optional<std::pair<int, int>> pointer_;  // where it was last moved to in the window
  bool dragging_ = false;
  std::optional<int> draggedTo_;  // the column of the window the pointer has been dragged to
};

}  // namespace

std::unique_ptr<FrontEnd> openWindow(const WindowSettings& window, const PictureLook& look, WindowMoments moments) {
  if (window.screenshots) {
    try {
      checkMakeableDirectory(*window.screenshots);
    } catch (const std::runtime_error& error) {
      throw ShowError(std::string(kScreenshotsOption), error.what());
    }
  }
  // Ctrl+C in the terminal ends the show as in a headless run, not SDL's way.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::unique_ptr<SdlScreen> screen;
  try {
    screen = std::make_unique<SdlScreen>(window, look);
  } catch (const ShowError&) {
    throw;
  } catch (const std::runtime_error& error) {
    throw ShowError({}, std::string("no display available (") + error.what() +
                            "); run with --headless, or --headless --record FILE to record the show");
  }
  // Made once the window is there, so that a run with no display makes nothing.
  if (window.screenshots) {
    try {
      ensureWritableDirectory(*window.screenshots);
    } catch (const std::runtime_error& error) {
      throw ShowError(std::string(kScreenshotsOption), error.what());
    }
  }
  std::unique_ptr<AudioOutput> audio;
  try {
    audio = std::make_unique<AudioOutput>();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: no sound (%s); the show goes on in silence\n", printable(error.what()).c_str());
  }
  return std::make_unique<WindowFrontEnd>(std::move(screen), std::move(audio),
                                          window.screenshots.value_or(std::filesystem::path{}), window.stats, moments,
                                          look.inspect);
}

}  // namespace velkor
