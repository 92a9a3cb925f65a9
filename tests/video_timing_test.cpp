#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "platform/display.h"
#include "platform/vga/video_timing.h"

namespace velkor {
namespace {

using testing::timeAt;

TEST(VideoTiming, StatusBitsFollowTheBeam) {
  struct Case {
    std::uint32_t line, dot;
    std::uint8_t status;
  };
  const Case cases[] = {
      {0, 0, 0x00},     {0, 639, 0x00},   {0, 640, 0x01},   {0, 799, 0x01},   {1, 0, 0x00},
      {399, 639, 0x00}, {399, 640, 0x01}, {400, 0, 0x01},   {411, 799, 0x01}, {412, 0, 0x09},
      {413, 799, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
  };
  for (const Case& c : cases) {
    for (std::uint64_t frame : {1, 2, 1000}) {
      EXPECT_EQ(VideoTiming::statusAt(timeAt(frame, c.line, c.dot)), c.status)
          << "line " << c.line << " dot " << c.dot << " frame " << frame;
    }
  }
  EXPECT_NEAR(double(kDotClockHz) / double(VideoTiming::kDotsPerFrame), 70.086, 0.001);
}

// The shortcut must land exactly where a loop of single reads would.
TEST(VideoTiming, FirstMatchingReadEqualsReadingOneByOne) {
  const std::uint8_t patterns[][2] = {{0x01, 0x01}, {0x01, 0x00}, {0x08, 0x08}, {0x08, 0x00}, {0x09, 0x09}};
  for (DotTime start = 0; start < 2 * VideoTiming::kDotsPerFrame; start += 997) {
    for (const auto& p : patterns) {
      DotTime read = start;
      while ((VideoTiming::statusAt(read) & p[0]) != p[1]) read += kPortAccessDots;
      ASSERT_EQ(VideoTiming::firstMatchingRead(start, kPortAccessDots, p[0], p[1]), read)
          << "from " << start << " mask " << int(p[0]) << " wanted " << int(p[1]);
    }
  }
}

TEST(WaitForFrame, ReturnsJustAfterTheEndOfTheNextRetrace) {
  struct Case {
    const char* when;
    std::uint32_t line, dot;
    std::uint64_t returnFrame;
  };
  const Case cases[] = {
      {"during the picture", 200, 100, 1},
      {"during the retrace", 412, 300, 1},
      {"just after a retrace", 414, 10, 2},
      {"at the top of the picture", 0, 0, 1},
  };
  for (const Case& c : cases) {
    Machine pc;
    testing::idleUntil(pc, timeAt(1, c.line, c.dot));
    waitForFrame(pc);
    const DotTime retraceEnd = timeAt(c.returnFrame, VideoTiming::kRetraceStartLine + 2, 0);
    EXPECT_GE(pc.clock().now(), retraceEnd) << c.when;
    EXPECT_LE(pc.clock().now(), retraceEnd + 2 * kPortAccessDots) << c.when;
    EXPECT_EQ(VideoTiming::statusAt(pc.clock().now()), VideoTiming::kDisplayDisabled) << c.when;
  }
}

}  // namespace
}  // namespace velkor
