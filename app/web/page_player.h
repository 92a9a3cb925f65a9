// The run the page plays, as a player: what the page's script asks of it
// while velkor_play runs (seeks, the seek bar's timeline and label, the
// player keys' targets) and the moments its links name. The script calls
// these straight, between frames, while the run waits for it.
#pragma once

#include "app/front_end/player.h"

namespace velkor {

// The run as it starts, or none once it has ended.
void attachPagePlayer(Player* player);
// Whether a seek was asked since the last frame went to the page: the frame
// now handed over is the one sought, and comes whole.
bool takeSeekLanding();
// Hands the page the seek bar's look, once a run starts.
void tellBarLook();

}  // namespace velkor
