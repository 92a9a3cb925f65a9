#include "app/sound/formats/vgm_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/quoting/quoted.h"

namespace velkor {

namespace {

constexpr std::size_t kHeaderBytes = 0x80;
constexpr std::uint32_t kVersion = 0x151;
constexpr std::uint32_t kYm3812Clock = 3'579'545;
constexpr std::uint8_t kWriteYm3812 = 0x5A;
constexpr std::uint8_t kWait = 0x61;       // then a 16-bit sample count
constexpr std::uint8_t kWaitFrame = 0x62;  // 735 samples, 1/60 s
constexpr std::uint8_t kWaitShort = 0x70;  // + n - 1, for n = 1..16 samples
constexpr std::uint8_t kEndOfData = 0x66;
// Long silences go as a run of 1/60 s waits: some players (adplay among
// them) lose time on waits of a second or more.
constexpr std::uint64_t kLongestWait = 735;
constexpr std::uint64_t kLongestShortWait = 16;
constexpr std::uint32_t kGd3Version = 0x100;
constexpr std::string_view kGd3Converter = "velkor";
// VGM offsets are 32-bit.
constexpr std::uint64_t kMaxBytes = 0xFFFFFFFFull;
constexpr std::uint64_t kSecondsPerHour = 3600;

void putLe32(std::array<std::uint8_t, kHeaderBytes>& header, std::size_t offset, std::uint64_t value) {
  for (std::size_t i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

VgmWriter::VgmWriter(const std::filesystem::path& path, DotTime origin) : file_(path), originSample_(sampleAt(origin)) {
  writeHeader();
}

std::uint64_t VgmWriter::sampleAt(DotTime time) { return ticksAt(time, kSampleRate); }

std::string VgmWriter::mostTime() {
  return "the " + std::to_string(kMostSamples / kSampleRate / kSecondsPerHour) + " hours a VGM file holds";
}

void VgmWriter::oplWrite(const OplWrite& write) {
  waitUntil(fileSample(write.time));
  put(kWriteYm3812);
  put(write.reg);
  put(write.value);
}

void VgmWriter::markLoop(DotTime time) {
  waitUntil(fileSample(time));
  loopByte_ = bytes_;
  loopSample_ = sample_;
}

void VgmWriter::finish(DotTime end) {
  waitUntil(fileSample(end));
  put(kEndOfData);
  if (tag_) writeTag();
  file_.rewind();
  writeHeader();
  file_.finish();
}

void VgmWriter::waitUntil(std::uint64_t sample) {
  if (sample > kMostSamples) {
    throw std::runtime_error("cannot write " + shellQuoted(file_.path().native()) + ": more than " + mostTime());
  }
  while (sample > sample_) {
    const std::uint64_t wait = std::min(sample - sample_, kLongestWait);
    if (wait <= kLongestShortWait) {
      put(static_cast<std::uint8_t>(kWaitShort + wait - 1));
    } else if (wait == kLongestWait) {
      put(kWaitFrame);
    } else {
      put(kWait);
      put(static_cast<std::uint8_t>(wait & 0xFF));
      put(static_cast<std::uint8_t>(wait >> 8));
    }
    sample_ += wait;
  }
}

void VgmWriter::put(std::uint8_t byte) {
  if (bytes_ == kMaxBytes) {
    throw std::runtime_error("cannot write " + shellQuoted(file_.path().native()) +
                             ": more than the 4 GiB a VGM file holds");
  }
  std::fputc(byte, file_.stream());
  ++bytes_;
}

void VgmWriter::writeHeader() {
  std::array<std::uint8_t, kHeaderBytes> header{'V', 'g', 'm', ' '};
  const std::uint64_t size = std::max<std::uint64_t>(bytes_, kHeaderBytes);
  putLe32(header, 0x04, size - 0x04);  // end of file, relative
  putLe32(header, 0x08, kVersion);
  if (tagByte_ != 0) putLe32(header, 0x14, tagByte_ - 0x14);
  putLe32(header, 0x18, sample_);  // total samples
  if (loopByte_) {
    putLe32(header, 0x1C, *loopByte_ - 0x1C);
    putLe32(header, 0x20, sample_ - loopSample_);
  }
  putLe32(header, 0x34, kHeaderBytes - 0x34);  // data, relative
  putLe32(header, 0x50, kYm3812Clock);
  std::fwrite(header.data(), 1, header.size(), file_.stream());
  bytes_ = std::max<std::uint64_t>(bytes_, kHeaderBytes);
}

void VgmWriter::writeTag() {
  // Eleven texts, each UTF-16LE ending in a zero: track, game, system and
  // author in English and Japanese, then date, who made the file, notes.
  const std::string_view texts[] = {tag_->track, {},         tag_->game,    {},         tag_->system, {}, tag_->author,
                                    {},          tag_->date, kGd3Converter, tag_->notes};
  std::vector<std::uint8_t> body;
  for (const std::string_view text : texts) {
    for (const char c : text) body.insert(body.end(), {static_cast<std::uint8_t>(c), 0});
    body.insert(body.end(), {0, 0});
  }
  tagByte_ = bytes_;
  for (const std::uint8_t byte : std::string_view("Gd3 ")) put(byte);
  for (const std::uint64_t word : {std::uint64_t{kGd3Version}, std::uint64_t{body.size()}}) {
    for (std::size_t i = 0; i < 4; ++i) put(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  for (const std::uint8_t byte : body) put(byte);
}

}  // namespace velkor
