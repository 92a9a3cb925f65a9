// The keys a player takes for itself, in the window and the page alike,
// named as USB keyboards name them (SDL's scan codes are these usages). They
// go to the player, never to the show.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/front_end/player.h"

namespace velkor {

struct PlayerKeyHelp {
  std::string_view keys;
  std::string_view action;
};

// For --help, the README and the page, in this order.
std::span<const PlayerKeyHelp> playerKeyHelp();

bool isPlayerKey(int usage);
// Whether the key steps a frame, which pauses the show.
bool stepsFrame(int usage);
// The frame the key at `usage` asks for, from the timeline as it stands;
// nothing for a key that is no player key.
std::optional<std::uint64_t> playerKeyTarget(int usage, const TimelineView& timeline);

}  // namespace velkor
