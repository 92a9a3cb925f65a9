#include "app/front_end/player_keys.h"

#include <algorithm>
#include <array>

#include "app/values/moment.h"

namespace velkor {

namespace {

// USB keyboard usages.
constexpr int kUsageJ = 0x0D;
constexpr int kUsageL = 0x0F;
constexpr int kUsage1 = 0x1E;
constexpr int kUsage0 = 0x27;
constexpr int kUsageComma = 0x36;
constexpr int kUsagePeriod = 0x37;
constexpr int kUsageHome = 0x4A;
constexpr int kUsageEnd = 0x4D;
constexpr int kUsageRight = 0x4F;
constexpr int kUsageLeft = 0x50;

constexpr ShowMicroseconds kShortJump = 5'000'000;
constexpr ShowMicroseconds kLongJump = 10'000'000;

constexpr std::array kHelp{
    PlayerKeyHelp{"Left, Right", "5 s back, forward"},
    PlayerKeyHelp{"J, L", "10 s back, forward"},
    PlayerKeyHelp{", and .", "one frame back, forward (pauses)"},
    PlayerKeyHelp{"Home, End", "the start; the credit line"},
    PlayerKeyHelp{"0 to 9", "0 % to 90 % of the timeline"},
};

std::uint64_t jumped(std::uint64_t frame, ShowMicroseconds by, bool forward) {
  const ShowMicroseconds now = frameStartTime(frame);
  if (forward) return frameAt(now + by);
  return now <= by ? 1 : frameAt(now - by);
}

}  // namespace

std::span<const PlayerKeyHelp> playerKeyHelp() { return kHelp; }

bool isPlayerKey(int usage) { return playerKeyTarget(usage, TimelineView{}).has_value(); }

bool stepsFrame(int usage) { return usage == kUsageComma || usage == kUsagePeriod; }

std::optional<std::uint64_t> playerKeyTarget(int usage, const TimelineView& timeline) {
  const std::uint64_t frame = timeline.frame;
  std::uint64_t target = 0;
  if (usage >= kUsage1 && usage <= kUsage0) {
    // 1 to 9, then 0, as the keys lie on the keyboard.
    const std::uint64_t tenths = usage == kUsage0 ? 0 : static_cast<std::uint64_t>(usage - kUsage1 + 1);
    target = 1 + (timeline.lastFrame - 1) * tenths / 10;
  } else {
    switch (usage) {
      case kUsageLeft:
      case kUsageRight:
        target = jumped(frame, kShortJump, usage == kUsageRight);
        break;
      case kUsageJ:
      case kUsageL:
        target = jumped(frame, kLongJump, usage == kUsageL);
        break;
      case kUsageComma:
        target = frame > 1 ? frame - 1 : 1;
        break;
      case kUsagePeriod:
        target = frame + 1;
        break;
      case kUsageHome:
        target = 1;
        break;
      case kUsageEnd:
        target = timeline.lastFrame;
        break;
      default:
        return std::nullopt;
    }
  }
  return std::clamp<std::uint64_t>(target, 1, std::max<std::uint64_t>(timeline.lastFrame, 1));
}

}  // namespace velkor
