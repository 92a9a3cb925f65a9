#include "app/values/moment.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
// Far past any show, and far from overflow in the arithmetic below.
constexpr std::uint64_t kLongestSeconds = 100ULL * 3600;

// Reads the digits at `at`, at least one, at most `most`.
std::optional<std::uint64_t> digits(std::string_view text, std::size_t& at, std::size_t most) {
  std::uint64_t value = 0;
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < most) {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

[[noreturn]] void refuse(std::string_view text) {
  throw std::invalid_argument("\"" + std::string(text) +
                              "\" is not a moment: give seconds (42.5) or [HH:]MM:SS[.fff] (0:42.5)");
}

}  // namespace

ShowMicroseconds parseMoment(std::string_view text) {
  // Up to three fields: hours, minutes, seconds; the last may have a fraction.
  std::uint64_t fields[3] = {};
  std::size_t count = 0;
  std::size_t at = 0;
  for (;;) {
    const std::optional<std::uint64_t> value = digits(text, at, 9);
    if (!value || count == 3) refuse(text);
    fields[count++] = *value;
    if (at < text.size() && text[at] == ':') {
      ++at;
      continue;
    }
    break;
  }
  std::uint64_t micros = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t start = at;
    const std::optional<std::uint64_t> fraction = digits(text, at, 6);
    if (!fraction) refuse(text);
    micros = *fraction;
    for (std::size_t place = at - start; place < 6; ++place) micros *= 10;
  }
  if (at != text.size()) {
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      throw std::invalid_argument("\"" + std::string(text) + "\": a moment is counted to the microsecond at most");
    }
    refuse(text);
  }
  // In [HH:]MM:SS the minutes and seconds below the first field stay under 60.
  for (std::size_t field = 1; field < count; ++field) {
    if (fields[field] >= 60) refuse(text);
  }
  std::uint64_t seconds = 0;
  for (std::size_t field = 0; field < count; ++field) {
    seconds = seconds * 60 + fields[field];
    if (seconds > kLongestSeconds) throw std::invalid_argument("\"" + std::string(text) + "\" lies past any show");
  }
  return seconds * kMicrosecondsPerSecond + micros;
}

std::uint64_t frameAt(ShowMicroseconds time) {
  // kLongestSeconds keeps time x the dot clock far below 2^64.
  return time * kDotClockHz / (kMicrosecondsPerSecond * VideoTiming::kDotsPerFrame) + 1;
}

ShowMicroseconds frameStartTime(std::uint64_t number) {
  const std::uint64_t dots = (number - 1) * VideoTiming::kDotsPerFrame;
  // Rounded up, so that the frame on screen at the time is this one.
  return (dots * kMicrosecondsPerSecond + kDotClockHz - 1) / kDotClockHz;
}

std::string momentText(std::uint64_t frame) {
  const std::uint64_t tenths = frameStartTime(frame) / (kMicrosecondsPerSecond / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
  return text;
}

std::string momentSeconds(std::uint64_t frame) {
  const ShowMicroseconds start = frameStartTime(frame);
  std::uint64_t step = kMicrosecondsPerSecond / 10;
  int decimals = 1;
  // A frame lasts over 14 ms, so thousandths always name it.
  for (; decimals < 3; ++decimals, step /= 10) {
    if (frameAt((start + step - 1) / step * step) == frame) break;
  }
  const std::uint64_t units = (start + step - 1) / step;
  const std::uint64_t perSecond = kMicrosecondsPerSecond / step;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%0*llu", static_cast<unsigned long long>(units / perSecond), decimals,
                static_cast<unsigned long long>(units % perSecond));
  return text;
}

}  // namespace velkor
