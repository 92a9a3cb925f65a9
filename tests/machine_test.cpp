#include <gtest/gtest.h>

#include <string>

#include "app/run/console_echo.h"
#include "machine_fixture.h"
#include "platform/machine.h"

namespace velkor {
namespace {

using testing::RecordingHost;
using testing::timeAt;

TEST(Machine, FramesAreNumberedFromOneAndHandedOverAsTheirPictureEnds) {
  std::vector<DotTime> handedOverAt;
  RecordingHost host(3);
  Machine pc(&host);
  host.onFrame = [&](const Frame& frame) {
    handedOverAt.push_back(pc.clock().now());
    EXPECT_EQ(frame.end, pc.clock().now());
  };
  EXPECT_THROW(while (true) pc.waitForEvent(), MachineStop);
  ASSERT_EQ(host.frames.size(), 3u);
  for (std::uint64_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(host.frames[k - 1].number, k);
    EXPECT_EQ(handedOverAt[k - 1], timeAt(k, 400, 0));
  }
}

TEST(Machine, PortAccessesCostAFixedTime) {
  Machine pc;
  pc.out(0x3C8, 0);
  pc.in(0x3DA);
  EXPECT_EQ(pc.clock().now(), 2 * kPortAccessDots);
  EXPECT_LE(kPortAccessDots, 12u);
}

TEST(Keyboard, ScriptedKeysReachPort60hAtTheirTime) {
  Machine pc;
  pc.scheduleKeyEvent({timeAt(3, 0, 0), 0x39});
  pc.scheduleKeyEvent({timeAt(9, 0, 0), 0xB9});
  testing::idleUntil(pc, timeAt(3, 0, 0) - 1);
  EXPECT_EQ(pc.in(0x60), 0x00);
  EXPECT_EQ(pc.in(0x60), 0x39);
  EXPECT_EQ(pc.in(0x60), 0x39);  // reading takes nothing away
  testing::idleUntil(pc, timeAt(9, 0, 8));
  EXPECT_EQ(pc.in(0x60), 0xB9);
}

TEST(Keyboard, KeysPressedWithInterruptsOffAreNotBuffered) {
  Machine pc;
  pc.cli();
  pc.keyEvent(0x39);
  pc.keyEvent(0xB9);
  EXPECT_FALSE(pc.bios().keystrokeWaiting());
  EXPECT_EQ(pc.in(0x60), 0xB9);
}

TEST(Keyboard, ReadKeyWaitsWithTheDisplayRunningAndRestoresTheInterruptFlag) {
  RecordingHost host;
  Machine pc(&host);
  pc.cli();
  pc.scheduleKeyEvent({timeAt(5, 0, 0), 0x1C});
  pc.scheduleKeyEvent({timeAt(5, 0, 0), 0x1E});
  EXPECT_EQ(pc.bios().readKey(), 0x1C0D);  // enter
  EXPECT_EQ(pc.clock().now(), timeAt(5, 0, 0));
  EXPECT_EQ(host.frames.size(), 4u);  // frames 1..4 were shown while it waited
  EXPECT_FALSE(pc.interruptsEnabled());
  // The second key came in the same moment and is already waiting.
  EXPECT_TRUE(pc.bios().keystrokeWaiting());
  EXPECT_EQ(pc.bios().readKey(), 0x1E61);  // a
  EXPECT_EQ(pc.clock().now(), timeAt(5, 0, 0));
}

TEST(Keyboard, ReleasesTypeNothingAndAFullBufferDropsKeystrokes) {
  Machine pc;
  for (int i = 0; i < 20; ++i) {
    pc.keyEvent(0x10);
    pc.keyEvent(0x90);
  }
  int typed = 0;
  while (pc.bios().keystrokeWaiting()) {
    EXPECT_EQ(pc.bios().readKey(), 0x1071);  // q
    ++typed;
  }
  EXPECT_EQ(typed, 15);
}

TEST(Console, DosTextIsEchoedWithCrLfAsNewlines) {
  Machine pc;
  std::FILE* sink = std::tmpfile();
  ConsoleEcho echo(sink);
  pc.dos().setListener(&echo);
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  pc.dos().writeString("AB\r\n\r\nC$D");
  pc.dos().writeString("x\ry$");
  std::rewind(sink);
  char text[64] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, sink);
  std::fclose(sink);
  EXPECT_EQ(std::string(text, n), "AB\n\nCx\ry");
  EXPECT_EQ(pc.console().cursorRow(), 2);
  EXPECT_EQ(pc.console().cursorColumn(), 1);
}

TEST(Console, WriteCharacterDrawsTheAdaptersGlyphOpaqueAndKeepsTheCursor) {
  Machine pc;
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  for (std::uint16_t offset = 0; offset < 320 * 16; ++offset) pc.pokeVideo(offset, 9);
  pc.bios().setCursorPosition(1, 2, 0);
  pc.bios().writeCharacter(0xDB, 1, 1);  // the full block
  pc.bios().writeCharacter(0x00, 1, 1);  // drawn as a glyph, and blank
  EXPECT_EQ(pc.console().cursorRow(), 1);
  EXPECT_EQ(pc.console().cursorColumn(), 2);
  for (unsigned y = 8; y < 16; ++y) {
    for (unsigned x = 16; x < 24; ++x) EXPECT_EQ(pc.peekVideo(static_cast<std::uint16_t>(y * 320 + x)), 0);
  }
  EXPECT_EQ(pc.peekVideo(8 * 320 + 15), 9);
  pc.bios().writeCharacter(0xDB, 1, 1);
  EXPECT_EQ(pc.peekVideo(8 * 320 + 16), 1);
  EXPECT_EQ(pc.peekVideo(15 * 320 + 23), 1);
}

}  // namespace
}  // namespace velkor
