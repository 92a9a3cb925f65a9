// The PC the program runs on, as the program sees it: I/O ports, mode 13h
// video memory, the interrupt flag and the BIOS and DOS services, with the
// adapter, the keyboard controller and the AdLib ports behind them. One
// virtual clock drives everything; port accesses and waits advance it, and
// as it passes the end of each frame's picture the finished frame goes to
// the host. A host ends a run by throwing MachineStop from frameDone; the
// program ends it through DOS (ProgramExit). The processor itself is not
// emulated: the program is native code calling these operations.
#pragma once

#include <cstdint>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard_controller.h"
#include "platform/opl_port.h"
#include "platform/vga/frame.h"
#include "platform/vga/vga_adapter.h"

namespace velkor {

class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // The picture of `frame` is complete; the clock stands at the end of its
  // last picture line, frame.end. A host may feed keys here or throw MachineStop.
  virtual void frameDone(const Frame& frame) = 0;
};

struct MachineStop {};

class Machine {
 public:
  explicit Machine(MachineHost* host = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // What the program does.
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);
  // Reads `port` again and again until (value & mask) == wanted, as a tight
  // polling loop does, and returns the value read last. The clock ends where
  // the loop's reads would have taken it.
  std::uint8_t inUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t wanted);
  void pokeVideo(std::uint16_t offset, std::uint8_t value) { adapter_.writeVideo(offset, value, clock_.now()); }
  std::uint8_t peekVideo(std::uint16_t offset) const { return adapter_.readVideo(offset); }
  void cli() { interruptsEnabled_ = false; }
  void sti() { interruptsEnabled_ = true; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  Bios& bios() { return bios_; }
  Dos& dos() { return dos_; }

  // The devices, for services and front ends.
  const VirtualClock& clock() const { return clock_; }
  VgaAdapter& adapter() { return adapter_; }
  const VgaAdapter& adapter() const { return adapter_; }
  Console& console() { return console_; }
  KeyboardController& keyboard() { return keyboard_; }
  OplPort& opl() { return opl_; }

  // A key event now, as from a live keyboard.
  void keyEvent(std::uint8_t scanCode);
  // A key event at a future time, as from a scripted viewer.
  void scheduleKeyEvent(const KeyEvent& event);

  // Runs the clock on to the next key event or end of a frame's picture.
  void waitForEvent();
  // Runs the clock on to the end of the next frame's picture, so that what the
  // program left on screen is output.
  void finishFrame();

  // The number of the frame whose picture is being drawn or comes next.
  std::uint64_t frameNumber() const { return frameNumber_; }

 private:
  void advance(DotTime dots) { advanceTo(clock_.now() + dots); }
  void advanceTo(DotTime time) {
    if (time >= nextEvent_) {
      runEventsUpTo(time);
    } else {
      clock_.advanceTo(time);
    }
  }
  void runEventsUpTo(DotTime time);
  // Counts the reads of a polling loop on Input Status #1 the clock jumps
  // over, from `pollFrom_` up to (not including) `time`.
  void countPollsUpTo(DotTime time);
  void updateNextEvent();
  void deliverKey(std::uint8_t scanCode);

  MachineHost* host_;
  VirtualClock clock_;
  VgaAdapter adapter_;
  Console console_;
  KeyboardController keyboard_;
  OplPort opl_;
  Bios bios_;
  Dos dos_;
  bool interruptsEnabled_ = true;
  std::uint64_t frameNumber_ = 1;
  // Reads of Input Status #1 in the frame being drawn. A polling loop's reads
  // count in the frame their times fall in: while the clock jumps over them,
  // the next is at pollFrom_.
  std::uint32_t statusReads_ = 0;
  bool polling_ = false;
  DotTime pollFrom_ = 0;
  DotTime nextFrameEnd_;
  DotTime nextEvent_;
};

}  // namespace velkor
