// The show's sound rendered into a WAV file on a thread of its own, so that
// synthesis, by far the dearest part of a headless run with --wav, overlaps
// the model. The machine's thread only notes the synthesiser's register
// writes as they happen and queues them once per frame with the time to
// render up to; the thread replays them, with their own times, into the
// synthesiser. Each side wakes the other only when the queue is half full,
// full or finished, not every frame, and the thread takes all the queue
// holds at once. The file comes out exactly as without the thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/sound/formats/wav_writer.h"
#include "app/sound/opl_synth.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace velkor {

class SoundThread {
 public:
  // Creates the file (throws std::runtime_error naming a path that cannot
  // be created) and takes the writes made at `port` from now on; the sound
  // is heard on `card`, and brought to `level` where one is given. The file
  // holds the sound from `start` on.
  SoundThread(const std::filesystem::path& wav, OplEmulator emulator, unsigned sampleRate, SoundCard card,
              std::unique_ptr<SoundLevel> level, OplPort& port, DotTime start = 0);
  ~SoundThread();  // a file never published is removed
  SoundThread(const SoundThread&) = delete;
  SoundThread& operator=(const SoundThread&) = delete;

  // The sound up to `now`, as at the end of every frame. Rethrows a failure
  // of the thread (std::runtime_error).
  void advanceTo(DotTime now);
  // Renders up to `end` and writes the file out under its temporary name;
  // throws std::runtime_error on failure.
  void finish(DotTime end);
  // After finish(): renames the file into place; throws std::runtime_error.
  void publish();

 private:
  class WriteLog : public OplListener {
   public:
    void oplWrite(const OplWrite& write) override { writes.push_back(write); }
    std::vector<OplWrite> writes;
  };
  struct Batch {
    std::vector<OplWrite> writes;
    DotTime until = 0;
    bool finish = false;
  };

  void hand(Batch batch);
  bool worthWaking() const;
  void run();
  void render(DotTime until);

  OplPort replay_;
  // The thread's alone once it runs.
  OplSynth synth_;
  WavWriter wav_;
  std::vector<std::int16_t> samples_;
  WriteLog log_;
  std::mutex mutex_;
  std::condition_variable work_;  // for the thread: batches to render, or stop
  std::condition_variable room_;  // for the machine's: room in the queue, finished or failed
  std::deque<Batch> batches_;
  std::exception_ptr failure_;
  bool finished_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velkor
