// A moment of the show, as people write one: seconds ("42.5") or
// "[HH:]MM:SS[.fff]", as ffmpeg takes a time. A moment means the frame on
// screen at that time: frame 1 from time 0, each frame one 70.086th of a
// second, counted exactly on the dot clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor {

// A time in microseconds from the start of the show.
using ShowMicroseconds = std::uint64_t;

// Throws std::invalid_argument saying what is wrong with `text`. Digits past
// the sixth after the point are refused rather than rounded away.
ShowMicroseconds parseMoment(std::string_view text);

// The frame on screen at `time`.
std::uint64_t frameAt(ShowMicroseconds time);
// When frame `number`'s picture starts, rounded up to the microsecond:
// frameAt(frameStartTime(n)) == n.
ShowMicroseconds frameStartTime(std::uint64_t number);

// "0:42.5", "1:05.0": minutes and seconds to the tenth, rounded down, as a
// player shows the time of the frame on screen.
std::string momentText(std::uint64_t frame);
// "42.5", "42.51", "42.514": the seconds of frame `number`'s start, rounded
// up to the fewest decimals (one to three) that still name that frame, as a
// link (#t=) names a moment: frameAt(parseMoment(text)) == frame.
std::string momentSeconds(std::uint64_t frame);

}  // namespace velkor
