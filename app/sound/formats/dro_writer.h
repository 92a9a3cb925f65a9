// A DOSBox raw OPL capture, version 2.0, of the AdLib card's register
// writes: one OPL2, delays in whole milliseconds from the start of the run,
// or from a later origin, the file's time 0.
// The register code map lists every register an OPL2 has, so the file can be
// written as the writes come; a write to an address the chip lacks has no
// effect on it and is left out.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/files/output_file.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace velkor {

class DroWriter : public OplListener {
 public:
  // The header counts the milliseconds in 32 bits: 49 days of sound.
  static constexpr std::uint64_t kMostMilliseconds = 0xFFFFFFFF;

  // Throws std::runtime_error naming the path if it cannot be created.
  // The file's milliseconds are the run's from `origin` on.
  explicit DroWriter(const std::filesystem::path& path, DotTime origin = 0);

  void oplWrite(const OplWrite& write) override;
  // Waits out the time up to `end` and writes the file out under its
  // temporary name; throws std::runtime_error on failure. A write or an end
  // past kMostMilliseconds throws it too.
  void finish(DotTime end);
  // Renames the finished file into place; throws std::runtime_error.
  void publish() { file_.publish(); }

  static std::uint64_t millisecondAt(DotTime time);
  // Whether a file holds the time up to `end`.
  static bool holdsUntil(DotTime end) { return millisecondAt(end) <= kMostMilliseconds; }
  // "the 49 days a DRO file holds", as messages name the limit.
  static std::string mostTime();

 private:
  std::uint64_t fileMillisecond(DotTime time) const {
    return std::max(millisecondAt(time), originMillisecond_) - originMillisecond_;
  }
  void delayUntil(std::uint64_t millisecond);
  void putPair(std::uint8_t code, std::uint8_t value);
  void writeHeader();

  OutputFile file_;
  std::array<std::int16_t, 256> codeOfRegister_{};
  std::uint64_t originMillisecond_;
  std::uint64_t millisecond_ = 0;
  std::uint64_t pairs_ = 0;
};

}  // namespace velkor
