#include "app/front_end/player.h"

namespace velkor {

std::string_view phaseName(ShowPhase phase) {
  switch (phase) {
    case ShowPhase::Noise:
      return "noise";
    case ShowPhase::Hold:
      return "hold";
    case ShowPhase::TitleScreen:
      return "title screen";
    case ShowPhase::Dialogue:
      return "dialogue";
    case ShowPhase::TextScreen:
      return "text screen";
  }
  return "noise";
}

ShowPhase TimelineView::phaseAt(std::uint64_t number) const {
  ShowPhase phase = ShowPhase::Noise;
  for (const PhaseStart& start : phases) {
    if (start.frame > number) break;
    phase = start.phase;
  }
  return phase;
}

}  // namespace velkor
