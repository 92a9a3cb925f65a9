// A VGM file (version 1.51) of the AdLib card's register writes: one YM3812
// at 3.579545 MHz, each write placed at the 44,100 Hz sample its time falls
// on, from the start of the run to its end. It holds no loop and no GD3 tag.
#pragma once

#include <cstdint>
#include <filesystem>

#include "app/files/output_file.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace velkor {

class VgmWriter : public OplListener {
 public:
  static constexpr unsigned kSampleRate = 44'100;

  // Throws std::runtime_error naming the path if it cannot be created.
  explicit VgmWriter(const std::filesystem::path& path);

  void oplWrite(const OplWrite& write) override;
  // Waits out the time up to `end`, closes the command stream and renames
  // the file into place; throws std::runtime_error on failure.
  void commit(DotTime end);

  static std::uint64_t sampleAt(DotTime time);

 private:
  void waitUntil(std::uint64_t sample);
  void put(std::uint8_t byte);
  void writeHeader();

  OutputFile file_;
  std::uint64_t sample_ = 0;  // the stream's position in samples
  std::uint64_t bytes_ = 0;   // bytes of the file written so far
};

}  // namespace velkor
