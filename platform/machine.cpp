#include "platform/machine.h"

#include <algorithm>
#include <utility>

namespace velkor {

namespace {

constexpr DotTime kPictureDotsPerFrame = DotTime{VideoTiming::kPictureLines} * VideoTiming::kDotsPerLine;

}  // namespace

Machine::Machine(MachineHost* host)
    : host_(host),
      console_(adapter_, clock_),
      bios_(*this),
      dos_(console_),
      nextFrameEnd_(kPictureDotsPerFrame),
      nextEvent_(kPictureDotsPerFrame) {}

std::uint8_t Machine::in(std::uint16_t port) {
  std::uint8_t value = 0xFF;
  switch (port) {
    case VgaAdapter::kInputStatusPort:
      value = adapter_.readPort(port, clock_.now());
      ++statusReads_;
      break;
    case KeyboardController::kDataPort:
      value = keyboard_.readData();
      break;
    case OplPort::kAddressPort:
      value = opl_.readStatus();
      break;
    default:
      break;
  }
  advance(kPortAccessDots);
  return value;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case VgaAdapter::kDacWriteIndexPort:
    case VgaAdapter::kDacDataPort:
      adapter_.writePort(port, value, clock_.now());
      break;
    case OplPort::kAddressPort:
      opl_.writeAddress(value);
      break;
    case OplPort::kDataPort:
      opl_.writeData(value, clock_.now());
      break;
    default:
      break;
  }
  advance(kPortAccessDots);
}

std::uint8_t Machine::inUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t wanted) {
  if (port == VgaAdapter::kInputStatusPort) {
    // The status follows the beam alone, so the read that first matches can
    // be found without making the reads before it.
    const DotTime match = VideoTiming::firstMatchingRead(clock_.now(), kPortAccessDots, mask, wanted);
    polling_ = true;
    pollFrom_ = clock_.now();
    advanceTo(match);
    countPollsUpTo(match);
    polling_ = false;
    return in(port);
  }
  std::uint8_t value = 0;
  do {
    value = in(port);
  } while ((value & mask) != wanted);
  return value;
}

void Machine::countPollsUpTo(DotTime time) {
  if (time <= pollFrom_) return;
  const DotTime reads = (time - pollFrom_ + kPortAccessDots - 1) / kPortAccessDots;
  statusReads_ += static_cast<std::uint32_t>(reads);
  pollFrom_ += reads * kPortAccessDots;
}

void Machine::keyEvent(std::uint8_t scanCode) { deliverKey(scanCode); }

void Machine::scheduleKeyEvent(const KeyEvent& event) {
  if (event.time <= clock_.now()) {
    deliverKey(event.scanCode);
    return;
  }
  keyboard_.schedule(event);
  updateNextEvent();
}

void Machine::deliverKey(std::uint8_t scanCode) {
  keyboard_.receive(scanCode);
  if (interruptsEnabled_) bios_.keyboardInterrupt(scanCode);
}

void Machine::waitForEvent() { advanceTo(nextEvent_); }

void Machine::finishFrame() { advanceTo(nextFrameEnd_); }

void Machine::updateNextEvent() { nextEvent_ = std::min(nextFrameEnd_, keyboard_.nextEventTime()); }

void Machine::runEventsUpTo(DotTime time) {
  while (nextEvent_ <= time) {
    clock_.advanceTo(nextEvent_);
    if (keyboard_.nextEventTime() == nextEvent_) {
      deliverKey(keyboard_.takeNextEvent().scanCode);
      updateNextEvent();
      continue;
    }
    if (polling_) countPollsUpTo(clock_.now());
    Frame frame = adapter_.completeFrame(frameNumber_, clock_.now());
    frame.statusReads = std::exchange(statusReads_, 0);
    ++frameNumber_;
    nextFrameEnd_ += VideoTiming::kDotsPerFrame;
    updateNextEvent();
    if (host_ != nullptr) host_->frameDone(frame);
  }
  clock_.advanceTo(time);
}

}  // namespace velkor
