#include "app/values/frame_ranges.h"

#include <stdexcept>
#include <string>

#include "app/values/decimal.h"
#include "app/quoting/quoted.h"

namespace velkor {

FrameRanges FrameRanges::parse(std::string_view text) {
  FrameRanges result;
  result.all_ = false;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::string context = "bad frame range " + shellQuoted(item);
    const auto frame = [&](std::string_view number) {
      return parseDecimalIn(number, 1, UINT64_MAX, context, "want A-B with frames counted from 1");
    };
    const std::uint64_t first = frame(item.substr(0, dash));
    const std::uint64_t last = dash == std::string_view::npos ? first : frame(item.substr(dash + 1));
    if (last < first) {
      throw std::invalid_argument(context + " (ends before it starts)");
    }
    result.ranges_.push_back({first, last});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return result;
}

bool FrameRanges::anyWithin(std::uint64_t first, std::uint64_t last) const {
  if (all_) return first <= last;
  for (const Range& range : ranges_) {
    if (range.first <= last && range.last >= first) return true;
  }
  return false;
}

bool FrameRanges::contains(std::uint64_t frame) const {
  if (all_) return true;
  for (const Range& range : ranges_) {
    if (frame >= range.first && frame <= range.last) return true;
  }
  return false;
}

}  // namespace velkor
