#include "app/run/show_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/files/commit_together.h"
#include "app/files/output_file.h"
#include "app/run/console_echo.h"
#include "app/run/held_frames.h"
#include "app/run/interrupt_signals.h"
#include "app/run/progress_line.h"
#include "app/run/screen_parts.h"
#include "app/run/scripted_viewer.h"
#include "app/run/show_timeline.h"
#include "app/run/sound_scout.h"
#include "app/sound/channel_meter.h"
#include "app/sound/live_sound.h"
#include "app/values/moment.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "platform/vga/frame.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

// The machine with the program's music player on it: what a seek back makes
// anew, to play the show again from its start.
struct ShowMachine {
  ShowMachine(MachineHost* host, ConsoleListener* console, ChannelMeter* meter) : machine(host), music(machine) {
    machine.dos().setListener(console);
    // What the inspector shows is kept for every frame: a few hundred
    // entries a frame, next to nothing beside the picture.
    machine.adapter().setRecorded(true);
    machine.opl().addListener(meter);
  }
  Machine machine;
  MusicPlayer music;
};

// Thrown out of the program when a seek goes back: the show starts again,
// to be played up to `frame`.
struct PlayAgain {
  std::uint64_t frame = 1;
  bool stepping = false;  // one frame back from the frame on screen
};

// A step back past the frames held plays the frames before its moment with
// their pictures, for the steps back that follow.
constexpr std::uint64_t kFramesHeldOnTheWay = 24;

}  // namespace

class ShowRun::Playing final : private MachineHost, private ConsoleListener, private Player {
 public:
  Playing(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs);
  ShowOutcome play(FrontEnd& frontEnd);

 private:
  struct MadeOutput {
    std::filesystem::path target;
    std::unique_ptr<Output> output;
  };

  void frameDone(const Frame& frame) override;
  void consoleText(std::string_view text) override;
  const TimelineView& timeline() const override { return timelineView_; }
  bool canSeek() const override { return outputs_.empty(); }
  void seek(std::uint64_t frame) override { seekTarget_ = frame; }
  void expectSeeks() override;
  const Inspection& inspection() override;

  Machine& machine() { return show_->machine; }
  std::unique_ptr<ShowMachine> newShowMachine() {
    return std::make_unique<ShowMachine>(static_cast<MachineHost*>(this), static_cast<ConsoleListener*>(this), &meter_);
  }
  void startSound();
  // The live sound, for a machine made anew.
  void listenAgain();
  void scheduleKeys();
  // Makes the seek asked for: a frame held, on from here, or from the start again.
  void startSeek();
  // Hands over held frames as long as the seeks asked land on them.
  void showHeld(const Frame* held);
  bool holdsFrames() const { return run_.viewer == Viewer::Live && canSeek(); }
  void playAgainFor(std::uint64_t frame, bool stepping = false);
  bool makingWay() const { return lastFrame_ + 1 < showFrom_; }
  void askForPicture(std::uint64_t number);
  [[noreturn]] void stop(RunEnd end);
  ShowOutcome playToEnd();
  ShowOutcome playOnce();
  void holdFinalScreen();
  std::vector<std::filesystem::path> commitFiles();
  void checkClipReached(const ShowOutcome& outcome) const;

  RunSettings run_;
  SoundSettings sound_;
  std::optional<std::uint64_t> frameLimit_;
  // What the outputs keep; a headless run stops after its last frame.
  Clip clip_;
  std::optional<std::uint64_t> clipStop_;
  InterruptSignals interrupts_;
  ConsoleEcho echo_;
  ChannelMeter meter_;  // before the machine, which it listens to
  std::unique_ptr<ShowMachine> show_;
  std::vector<MadeOutput> outputs_;
  std::optional<unsigned> liveRate_;
  std::optional<LiveSound> liveSound_;
  std::optional<SoundScout> scout_;  // while the live sound is there
  std::optional<ProgressLine> progress_;
  FrontEnd* frontEnd_ = nullptr;  // while playing
  std::vector<std::int16_t> liveSamples_;
  std::vector<std::uint8_t> typed_;
  std::deque<std::uint8_t> pendingKeys_;
  std::vector<KeyEvent> scriptedKeys_;
  ShowTimeline timeline_;
  TimelineView timelineView_;
  HeldFrames held_;
  Inspection inspection_;
  bool inspected_ = false;  // inspection_ is that of lastPicture_
  bool inspectionAsked_ = false;   // by the front end, for the frame handed over last
  bool inspectorWatched_ = false;  // it was, for the frame before
  std::optional<std::uint64_t> seekTarget_;
  // The first frame handed on since the show started again: the frames
  // before it only make the way to a seek's frame.
  std::uint64_t showFrom_ = 1;
  std::uint64_t pictureFrom_ = 1;  // the first frame whose picture is made
  std::uint64_t lastFrame_ = 0;
  Frame lastPicture_;
  RunEnd stoppedFor_ = RunEnd::FrameLimit;
};

ShowRun::ShowRun(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs)
    : playing_(std::make_unique<Playing>(run, sound, std::move(outputs))) {}

ShowRun::~ShowRun() = default;

ShowOutcome ShowRun::play(FrontEnd& frontEnd) { return playing_->play(frontEnd); }

ShowRun::Playing::Playing(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs)
    : run_(run),
      sound_(sound),
      frameLimit_(frameLimit(run)),
      clip_(clipOf(run)),
      clipStop_(run.viewer == Viewer::Scripted ? run.toFrame : std::nullopt),
      echo_(stdout),
      show_(newShowMachine()) {
  for (OutputOrder& order : outputs) {
    try {
      outputs_.push_back({order.target, order.make(machine().opl())});
    } catch (const ShowError&) {
      throw;
    } catch (const WaitInterrupted&) {
      throw;
    } catch (const std::runtime_error& error) {
      throw ShowError({}, error.what());
    }
  }
}

void ShowRun::Playing::startSound() {
  if (!liveRate_) return;
  try {
    liveSound_.emplace(sound_.emulator.value_or(kDefaultLiveEmulator), *liveRate_, sound_.card);
  } catch (const std::runtime_error& error) {
    throw ShowError({}, error.what());
  }
  machine().opl().addListener(&*liveSound_);
}

void ShowRun::Playing::listenAgain() {
  if (!liveSound_) return;
  liveSound_->startAgain();
  machine().opl().addListener(&*liveSound_);
}

void ShowRun::Playing::scheduleKeys() {
  for (const KeyEvent& event : scriptedKeys_) machine().scheduleKeyEvent(event);
  for (const KeyEvent& event : timeline_.keys()) machine().scheduleKeyEvent(event);
}

ShowOutcome ShowRun::Playing::play(FrontEnd& frontEnd) {
  liveRate_ = frontEnd.liveSampleRate();
  startSound();
  const bool watchWholeShow = run_.viewer == Viewer::Scripted && run_.keys.empty();
  scriptedKeys_ = keyEventsFor(watchWholeShow ? wholeShowViewer() : run_.keys);
  scheduleKeys();
  timelineView_ = timeline_.view(1);
  frontEnd.attachPlayer(*this);
  if (frameLimit_ && !run_.quiet) {
    const std::uint64_t last = clipStop_        ? *clipStop_
                               : watchWholeShow ? std::min(*frameLimit_, wholeShowFrames())
                                                : *frameLimit_;
    progress_.emplace(stderr, last, run_.progress);
  }

  frontEnd_ = &frontEnd;
  const struct Watched {
    FrontEnd*& frontEnd;
    ~Watched() { frontEnd = nullptr; }
  } watched{frontEnd_};
  askForPicture(machine().frameNumber());
  try {
    ShowOutcome outcome = playToEnd();
    if (progress_) progress_->finish(lastFrame_);
    progress_.reset();
    checkClipReached(outcome);
    outcome.committed = commitFiles();
    // A signal while the last screen was held ends the run as at any time.
    if (const int signal = InterruptSignals::caught(); signal != 0 && outcome.end == RunEnd::ProgramExited) {
      outcome.end = RunEnd::Interrupted;
      outcome.exitCode = exitCodeFor(RunInterrupted{signal});
    }
    return outcome;
  } catch (const ShowError&) {
    throw;
  } catch (const WaitInterrupted&) {
    throw;
  } catch (const std::runtime_error& error) {
    throw ShowError({}, error.what());
  }
}

ShowOutcome ShowRun::Playing::playToEnd() {
  // A seek back plays the show again; one asked while the last screen is
  // held plays it again as well.
  for (;;) {
    try {
      ShowOutcome outcome = playOnce();
      if (outcome.end != RunEnd::ProgramExited) return outcome;
      holdFinalScreen();
      if (!seekTarget_) return outcome;
      playAgainFor(*seekTarget_);
    } catch (const PlayAgain& again) {
      playAgainFor(again.frame, again.stepping);
    }
  }
}

ShowOutcome ShowRun::Playing::playOnce() {
  try {
    try {
      runIntroSequence(machine(), show_->music);
    } catch (const ProgramExit& exit) {
      // Show what the program left on screen before the run ends. That frame
      // is out whole even if the run would have stopped after it.
      try {
        machine().finishFrame();
      } catch (const MachineStop&) {
      } catch (const RunInterrupted&) {
      }
      return {RunEnd::ProgramExited, exit.returnCode, lastFrame_, {}};
    }
  } catch (const MachineStop&) {
    return {stoppedFor_, 0, lastFrame_, {}};
  } catch (const RunInterrupted& interrupted) {
    return {RunEnd::Interrupted, exitCodeFor(interrupted), lastFrame_, {}};
  }
}

void ShowRun::Playing::playAgainFor(std::uint64_t asked, bool stepping) {
  const std::uint64_t frame = std::clamp<std::uint64_t>(asked, 1, timelineView_.lastFrame);
  seekTarget_.reset();
  show_.reset();
  meter_.startAgain();
  show_ = newShowMachine();
  timeline_.restartFor(frame);
  listenAgain();
  scheduleKeys();
  lastFrame_ = 0;
  // The frame handed over last was the old machine's: its record goes with it.
  lastPicture_ = {};
  showFrom_ = frame;
  // The frames just before the moment are held on the way, for steps back.
  pictureFrom_ = stepping && holdsFrames() && frame > kFramesHeldOnTheWay ? frame - kFramesHeldOnTheWay : frame;
  held_.dropFrom(pictureFrom_);
  askForPicture(1);
}

void ShowRun::Playing::startSeek() {
  const std::uint64_t target = std::clamp<std::uint64_t>(*seekTarget_, 1, timelineView_.lastFrame);
  seekTarget_.reset();
  pendingKeys_.clear();
  typed_.clear();
  if (target <= lastFrame_) {
    // A frame held has no record of its own for the inspector: where one is
    // watched, the show is played again to the frame.
    const Frame* held = target < lastFrame_ && !inspectorWatched_ ? held_.find(target) : nullptr;
    if (!held) throw PlayAgain{target, target + 1 == timelineView_.frame};
    // Returns with a seek asked past the frames held.
    showHeld(held);
    startSeek();
    return;
  }
  // On from here: the standard viewer presses what it would have pressed
  // on the way, and those keys count as pressed. Where the command line's
  // keys are the viewer, they alone press.
  if (scriptedKeys_.empty()) {
    for (const KeyEvent& event : keyEventsFor(timeline_.standardKeysThrough(target))) {
      timeline_.recordKey(event);
      machine().scheduleKeyEvent(event);
    }
  }
  showFrom_ = target;
  pictureFrom_ = target;
}

void ShowRun::Playing::showHeld(const Frame* held) {
  for (;;) {
    const std::uint64_t number = held->number;
    timelineView_ = timeline_.view(number);
    const bool open = frontEnd_->frameDone(*held, {}, typed_);
    InterruptSignals::throwIfCaught();
    if (!open) stop(RunEnd::ViewerClosed);
    if (!typed_.empty()) {
      // Keys typed here start the show's course anew from this frame.
      seekTarget_.reset();
      timeline_.dropKeysFrom(pictureEndOf(number));
      timeline_.recordKey({pictureEndOf(number), typed_.front()});
      pendingKeys_.assign(typed_.begin() + 1, typed_.end());
      typed_.clear();
      held_.dropFrom(number + 1);
      throw PlayAgain{number + 1};
    }
    // The show goes on from the frame after this one, played again.
    if (!seekTarget_) throw PlayAgain{number + 1};
    const std::uint64_t target = std::clamp<std::uint64_t>(*seekTarget_, 1, timelineView_.lastFrame);
    const Frame* next = target < lastFrame_ ? held_.find(target) : nullptr;
    if (!next) return;  // the seek goes on from the machine's frame
    seekTarget_.reset();
    held = next;
  }
}

void ShowRun::Playing::consoleText(std::string_view text) {
  // The way to a seek's frame goes over text already shown.
  if (!makingWay()) echo_.consoleText(text);
}

void ShowRun::Playing::holdFinalScreen() {
  const std::uint64_t frames = static_cast<std::uint64_t>(kFinalScreenHold.count()) * kDotClockHz /
                               (std::chrono::milliseconds::period::den * VideoTiming::kDotsPerFrame);
  // A clip given its last frame ends with it.
  if (!clip_.last && clip_.holds(lastPicture_.number)) {
    for (MadeOutput& made : outputs_) made.output->holdFinalScreen(lastPicture_, frames);
  }
  timelineView_ = timeline_.view(lastPicture_.number);
  frontEnd_->holdFinalScreen(lastPicture_, kFinalScreenHold);
}

std::vector<std::filesystem::path> ShowRun::Playing::commitFiles() {
  // Every output is written out before any takes its name, and all take
  // their names or none does: a run that fails on one leaves none that
  // looks like a finished run.
  CommitTogether together;
  const DotTime now = machine().clock().now();
  const DotTime end = clip_.end() ? std::min(now, *clip_.end()) : now;
  for (MadeOutput& made : outputs_) made.output->finish(end);
  std::vector<std::filesystem::path> committed;
  for (MadeOutput& made : outputs_) {
    made.output->publish();
    committed.push_back(made.target);
  }
  frontEnd_->publishFiles();
  together.complete();
  return committed;
}

void ShowRun::Playing::checkClipReached(const ShowOutcome& outcome) const {
  if (outputs_.empty() || outcome.end != RunEnd::ProgramExited || lastPicture_.number >= clip_.first) return;
  throw ShowError(std::string(kFromOption), "the show ended with frame " + std::to_string(lastPicture_.number) +
                                                " at " + momentText(lastPicture_.number) +
                                                ", before the clip's first frame, " + std::to_string(clip_.first));
}

void ShowRun::Playing::frameDone(const Frame& frame) {
  // The run goes on through the frame after the clip's last, so that the
  // outputs have the sound of that frame's whole period, and stops there.
  if (clipStop_ && frame.number > *clipStop_) stop(RunEnd::FrameLimit);
  Machine& pc = machine();
  lastFrame_ = frame.number;
  timeline_.observe({frame.number, pc.interruptsEnabled(), pc.bios().keystrokesTaken(),
                     pc.adapter().mode() == VgaAdapter::kTextMode});
  meter_.frameEnded(frame.number, frame.end);
  liveSamples_.clear();
  if (frame.number < showFrom_) {
    if (liveSound_) liveSound_->passOver(frame.number, frame.end);
    if (holdsFrames()) held_.hold(frame);
    askForPicture(frame.number + 1);
    InterruptSignals::throwIfCaught();
    return;
  }
  if (liveSound_) liveSound_->play(frame.number, frame.end, liveSamples_);
  if (holdsFrames()) held_.hold(frame);
  lastPicture_ = frame;
  inspected_ = false;
  timelineView_ = timeline_.view(frame.number);
  if (clip_.holds(frame.number)) {
    for (MadeOutput& made : outputs_) {
      if (made.output->wantsInspection(frame.number)) made.output->inspected(inspection());
      made.output->frameDone(frame);
    }
  }
  inspectionAsked_ = false;
  const bool open = frontEnd_->frameDone(frame, liveSamples_, typed_);
  inspectorWatched_ = inspectionAsked_;
  // Each frame is out whole before a signal, the viewer or the frame limit
  // ends the run.
  InterruptSignals::throwIfCaught();
  if (!open) stop(RunEnd::ViewerClosed);
  if (seekTarget_ && canSeek()) startSeek();
  seekTarget_.reset();
  askForPicture(frame.number + 1);
  pendingKeys_.insert(pendingKeys_.end(), typed_.begin(), typed_.end());
  typed_.clear();
  // One key byte per frame, so that the frame loop's single read of the
  // port sees every byte of a quick press and release.
  if (!pendingKeys_.empty()) {
    timeline_.recordKey({pc.clock().now(), pendingKeys_.front()});
    pc.keyEvent(pendingKeys_.front());
    pendingKeys_.pop_front();
  }
  if (progress_) progress_->update(frame.number);
  if (frameLimit_ && !clipStop_ && frame.number >= *frameLimit_) stop(RunEnd::FrameLimit);
}

void ShowRun::Playing::expectSeeks() {
  // Forward seeks follow the standard viewer, which the scout plays ahead.
  if (scout_ || !liveSound_ || !holdsFrames() || !scriptedKeys_.empty()) return;
  scout_.emplace(*liveSound_, sound_.emulator.value_or(kDefaultLiveEmulator), *liveRate_, sound_.card);
}

const Inspection& ShowRun::Playing::inspection() {
  inspectionAsked_ = true;
  if (inspected_ || lastPicture_.number == 0) return inspection_;
  inspected_ = true;
  const Frame& frame = lastPicture_;
  Inspection& made = inspection_;
  made.frame = frame.number;
  made.end = frame.end;
  made.start = frame.end > VideoTiming::kDotsPerFrame ? frame.end - VideoTiming::kDotsPerFrame : 0;
  made.phase = timelineView_.phaseAt(frame.number);
  made.mode = frame.mode;
  made.parts = screenParts(made.phase);
  made.statusReads = frame.statusReads;
  made.writes.assign(frame.dacWrites.begin(), frame.dacWrites.end());
  made.paletteLoads.assign(frame.paletteLoads.begin(), frame.paletteLoads.end());
  std::copy(frame.palette.begin(), frame.palette.end(), made.palette.begin());
  made.written.reset();
  if (!made.paletteLoads.empty()) made.written.set();
  for (const DacWrite& write : made.writes) made.written.set(write.index);
  const SongPosition song = show_->music.position();
  made.songPlaying = song.playing;
  made.songTicks = song.ticks;
  for (unsigned c = 0; c < kChipChannels; ++c) {
    made.song[c] = {song.channels[c].playing, song.channels[c].order, song.channels[c].row};
  }
  const std::array<float, ChannelMeter::kChannels> levels = meter_.levels(frame.number, made.start, made.end);
  for (unsigned c = 0; c < kChipChannels; ++c) {
    const OplChannelNote note = machine().opl().channelNote(c);
    made.chip[c] = {note.keyOn, note.block, note.fNumber, levels[c]};
  }
  return made;
}

void ShowRun::Playing::askForPicture(std::uint64_t number) {
  const bool wanted =
      number >= pictureFrom_ &&
      (frontEnd_->wantsPicture(number) ||
       (clip_.holds(number) && std::any_of(outputs_.begin(), outputs_.end(), [number](const MadeOutput& made) {
          return made.output->wantsPicture(number);
        })));
  machine().adapter().setPicturesWanted(wanted);
}

void ShowRun::Playing::stop(RunEnd end) {
  stoppedFor_ = end;
  throw MachineStop{};
}

}  // namespace velkor
