// A VGM file (version 1.51) of the AdLib card's register writes: one YM3812
// at 3.579545 MHz, each write placed at the 44,100 Hz sample its time falls
// on, from the start of the run (or a later origin, the file's time 0) to
// its end. It may name a loop point, where
// players go on after the end, and carry a GD3 tag saying what it holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/files/output_file.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace velkor {

// The texts of a GD3 tag; the Japanese ones are left empty.
struct Gd3Tag {
  std::string track;
  std::string game;
  std::string system;
  std::string author;
  std::string date;
  std::string notes;
};

class VgmWriter : public OplListener {
 public:
  static constexpr unsigned kSampleRate = 44'100;
  // The header counts the samples in 32 bits: 27 hours of sound.
  static constexpr std::uint64_t kMostSamples = 0xFFFFFFFF;

  // Throws std::runtime_error naming the path if it cannot be created.
  // The file's samples are the run's from `origin` on, so that a write
  // lands on the sample it would in a file from the run's start, less
  // the origin's.
  explicit VgmWriter(const std::filesystem::path& path, DotTime origin = 0);

  void oplWrite(const OplWrite& write) override;
  // Players go on from `time` when they reach the end; writes from then on
  // are part of the loop.
  void markLoop(DotTime time);
  void setTag(Gd3Tag tag) { tag_ = std::move(tag); }
  // Waits out the time up to `end`, closes the command stream and writes
  // the file out under its temporary name; throws std::runtime_error on
  // failure. A write or an end past kMostSamples throws it too.
  void finish(DotTime end);
  // Renames the finished file into place; throws std::runtime_error.
  void publish() { file_.publish(); }

  static std::uint64_t sampleAt(DotTime time);
  // Whether a file holds the time up to `end`.
  static bool holdsUntil(DotTime end) { return sampleAt(end) <= kMostSamples; }
  // "the 27 hours a VGM file holds", as messages name the limit.
  static std::string mostTime();

 private:
  std::uint64_t fileSample(DotTime time) const { return std::max(sampleAt(time), originSample_) - originSample_; }
  void waitUntil(std::uint64_t sample);
  void put(std::uint8_t byte);
  void writeHeader();
  void writeTag();

  OutputFile file_;
  std::optional<Gd3Tag> tag_;
  std::optional<std::uint64_t> loopByte_;  // where the loop starts in the file
  std::uint64_t originSample_;
  std::uint64_t loopSample_ = 0;
  std::uint64_t tagByte_ = 0;
  std::uint64_t sample_ = 0;  // the stream's position in samples
  std::uint64_t bytes_ = 0;   // bytes of the file written so far
};

}  // namespace velkor
