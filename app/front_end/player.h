// The show as a player sees it: a timeline to land on, with its phases and
// its end, and seeks along it. The timeline is the keys pressed so far, at
// their frames; past the last of them the standard viewer's: it listens to
// the song once from the title screen, presses the space bar, and answers
// each question two seconds after it appears. A seek plays the show along
// that timeline up to the frame asked for, so the frame and the sound after
// it are those of a straight run; seeking back drops the keys pressed from
// there on.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velkor {

enum class ShowPhase { Noise, Hold, TitleScreen, Dialogue, TextScreen };

// "noise", "hold", "title screen", "dialogue", "text screen".
std::string_view phaseName(ShowPhase phase);

struct PhaseStart {
  ShowPhase phase = ShowPhase::Noise;
  std::uint64_t frame = 1;
  friend bool operator==(const PhaseStart&, const PhaseStart&) = default;
};

struct TimelineView {
  std::uint64_t frame = 1;         // on screen
  std::uint64_t lastFrame = 1;     // the credit line's, where the timeline ends
  std::vector<PhaseStart> phases;  // in order, each lasting until the next starts
  ShowPhase phaseAt(std::uint64_t number) const;
};

struct Inspection;

// The run, as a front end that plays it sees it.
class Player {
 public:
  virtual ~Player() = default;
  // As it stands for the frame handed over last.
  virtual const TimelineView& timeline() const = 0;
  // Whether seeks are taken: not where the run writes files, which hold the
  // show straight.
  virtual bool canSeek() const = 0;
  // The next frame handed over is `frame` (held within the timeline), made
  // once the call that asked returns: frameDone, or holdFinalScreen, which
  // should then return at once.
  virtual void seek(std::uint64_t frame) = 0;
  // The viewer has reached for the player (the bar shown, a player key):
  // seeks may follow, and the run gets ready to make them quickly. Until
  // then a run that only plays the show does nothing for seeks but hold
  // its last frames and chip states.
  virtual void expectSeeks() = 0;
  // The model's record of the frame handed over last (app/front_end/
  // inspection.h), made the first time it is asked for; valid until the
  // next frame is handed over.
  virtual const Inspection& inspection() = 0;
};

}  // namespace velkor
