// A WAV file of 16-bit stereo PCM, written as the samples come and completed
// by finish() (sizes filled in, and the texts of a LIST/INFO chunk after the
// samples, where players that stop at the end of the data never see them)
// and put in place by publish(). With a SoundLevel the samples are brought
// to its gain at the end, read back from the file and written over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/files/output_file.h"
#include "app/sound/formats/wav_limits.h"
#include "app/sound/sound_level.h"

namespace velkor {

// The texts of the INFO chunk (INAM, IART, IPRD, ICRD); the software (ISFT)
// is always velkor. Empty texts are left out.
struct WavInfo {
  std::string title;
  std::string artist;
  std::string product;
  std::string date;
};

class WavWriter {
 public:
  // Throws std::runtime_error naming the path if it cannot be created.
  WavWriter(const std::filesystem::path& path, unsigned sampleRate, const WavInfo& info = {},
            std::unique_ptr<SoundLevel> level = nullptr);

  // Interleaved left/right samples.
  void append(std::span<const std::int16_t> samples);
  // Adds the INFO chunk, fills in the sizes and writes the file out under
  // its temporary name; throws std::runtime_error if it cannot be completed.
  void finish();
  // Renames the finished file into place; throws std::runtime_error.
  void publish() { file_.publish(); }

 private:
  void writeHeader();
  void applyLevel();
  [[noreturn]] void fail(int error) const;

  OutputFile file_;
  unsigned sampleRate_;
  std::vector<std::uint8_t> infoChunk_;
  std::unique_ptr<SoundLevel> level_;
  std::uint64_t samples_ = 0;
};

}  // namespace velkor
