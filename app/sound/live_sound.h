// The sound a player plays: the synthesiser, with its state kept every half
// second of the show as it plays, so that a seek picks the sound up at the
// kept state nearest before its moment rather than make all of it again.
// A kept state serves only where the course of register writes up to it is
// the same, which its digest tells. Frames passed over on the way to a
// seek's moment make no sound; the first frame played after them makes its
// own, exactly as a straight run would.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "app/sound/opl_synth.h"

namespace velkor {

class LiveSound : public OplListener {
 public:
  // Half a second of frames: a state is kept after every frame whose number is a multiple.
  static constexpr std::uint64_t kKeepEveryFrames = 35;

  LiveSound(OplEmulator emulator, unsigned sampleRate, SoundCard card);

  void oplWrite(const OplWrite& write) override { synth_.oplWrite(write); }

  // Frame `number` is played, its picture ended at `end`: appends its sound.
  void play(std::uint64_t number, DotTime end, std::vector<std::int16_t>& out);
  // Frame `number` is passed over on the way to a seek's moment.
  void passOver(std::uint64_t number, DotTime end);
  // The show plays again from its start.
  void startAgain();

  // A state kept after frame `number` by another synthesiser of the same
  // emulator and rate, playing the show elsewhere; from any thread.
  void offer(std::uint64_t number, OplSynth::Kept kept);
  // The emulator's states can be kept.
  bool canKeep() const { return synth_.canKeep(); }

  // The states kept, and their bytes: bounded, whatever the run's length.
  std::size_t statesKept() const { return kept_.size(); }
  std::size_t bytesKept() const;

 private:
  void keepIfDue(std::uint64_t number);
  void takeOffered();
  void keepWithinBounds();

  OplSynth synth_;
  std::map<std::uint64_t, OplSynth::Kept> kept_;  // by the frame they were kept after
  const OplSynth::Kept* resumeAt_ = nullptr;      // while passing over frames
  bool passing_ = false;
  DotTime passedTo_ = 0;
  std::uint64_t keepEvery_;
  std::vector<std::int16_t> passedSound_;
  std::mutex offeredLock_;
  std::vector<std::pair<std::uint64_t, OplSynth::Kept>> offered_;
};

}  // namespace velkor
