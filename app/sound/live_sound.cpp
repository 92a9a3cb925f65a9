#include "app/sound/live_sound.h"

#include <iterator>

#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

// What the kept states may hold; past it every other one goes, and states
// are kept half as often.
constexpr std::size_t kMostBytesKept = std::size_t{48} << 20;

}  // namespace

LiveSound::LiveSound(OplEmulator emulator, unsigned sampleRate, SoundCard card)
    : synth_(emulator, sampleRate, card), keepEvery_(kKeepEveryFrames) {}

void LiveSound::play(std::uint64_t number, DotTime end, std::vector<std::int16_t>& out) {
  if (passing_) {
    // Back to the last state that serves, and on from it to the end of
    // the frame passed over last.
    if (resumeAt_) synth_.putBack(*resumeAt_);
    passedSound_.clear();
    synth_.renderUntil(passedTo_, passedSound_);
    passing_ = false;
    resumeAt_ = nullptr;
  }
  synth_.renderUntil(end, out);
  keepIfDue(number);
}

void LiveSound::passOver(std::uint64_t number, DotTime end) {
  if (!passing_) takeOffered();
  passing_ = true;
  passedTo_ = end;
  const auto kept = kept_.find(number);
  if (kept == kept_.end() || kept->second.history != synth_.history()) return;
  // The writes so far are in this state; only those after it need applying.
  resumeAt_ = &kept->second;
  synth_.dropPending();
}

void LiveSound::startAgain() {
  synth_.startAgain();
  passing_ = true;
  passedTo_ = 0;
  resumeAt_ = nullptr;
}

std::size_t LiveSound::bytesKept() const {
  std::size_t bytes = 0;
  for (const auto& [number, kept] : kept_) bytes += kept.chip.size() + kept.pending.size() * sizeof(OplWrite);
  return bytes;
}

void LiveSound::keepIfDue(std::uint64_t number) {
  if (!synth_.canKeep() || number % keepEvery_ != 0) return;
  const auto kept = kept_.find(number);
  if (kept != kept_.end() && kept->second.history == synth_.history()) return;
  kept_.insert_or_assign(number, synth_.keep());
  keepWithinBounds();
}

void LiveSound::offer(std::uint64_t number, OplSynth::Kept kept) {
  const std::lock_guard lock(offeredLock_);
  offered_.emplace_back(number, std::move(kept));
}

void LiveSound::takeOffered() {
  std::vector<std::pair<std::uint64_t, OplSynth::Kept>> offered;
  {
    const std::lock_guard lock(offeredLock_);
    offered.swap(offered_);
  }
  if (offered.empty()) return;
  // The run's own states stay where both are.
  for (auto& [number, kept] : offered) kept_.try_emplace(number, std::move(kept));
  keepWithinBounds();
}

void LiveSound::keepWithinBounds() {
  if (bytesKept() <= kMostBytesKept) return;
  keepEvery_ *= 2;
  for (auto state = kept_.begin(); state != kept_.end();) {
    state = state->first % keepEvery_ != 0 ? kept_.erase(state) : std::next(state);
  }
}

}  // namespace velkor
