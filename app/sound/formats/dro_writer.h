// A DOSBox raw OPL capture, version 2.0, of the AdLib card's register
// writes: one OPL2, delays in whole milliseconds from the start of the run.
// The register code map lists every register an OPL2 has, so the file can be
// written as the writes come; a write to an address the chip lacks has no
// effect on it and is left out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "app/files/output_file.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace velkor {

class DroWriter : public OplListener {
 public:
  // Throws std::runtime_error naming the path if it cannot be created.
  explicit DroWriter(const std::filesystem::path& path);

  void oplWrite(const OplWrite& write) override;
  // Waits out the time up to `end` and writes the file out under its
  // temporary name; throws std::runtime_error on failure.
  void finish(DotTime end);
  // Renames the finished file into place; throws std::runtime_error.
  void publish() { file_.publish(); }

  static std::uint64_t millisecondAt(DotTime time);

 private:
  void delayUntil(std::uint64_t millisecond);
  void putPair(std::uint8_t code, std::uint8_t value);
  void writeHeader();

  OutputFile file_;
  std::array<std::int16_t, 256> codeOfRegister_{};
  std::uint64_t millisecond_ = 0;
  std::uint64_t pairs_ = 0;
};

}  // namespace velkor
