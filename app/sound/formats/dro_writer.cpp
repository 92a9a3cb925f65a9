#include "app/sound/formats/dro_writer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/quoting/quoted.h"

namespace velkor {

namespace {

// Every register of an OPL2: test, timers and control, then the register
// groups per operator and per channel.
constexpr std::size_t kRegisterCount = 5 + 5 * 18 + 3 * 9 + 1;

constexpr std::array<std::uint8_t, kRegisterCount> opl2Registers() {
  constexpr std::array<std::uint8_t, 18> kOperators{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                                    0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
  std::array<std::uint8_t, kRegisterCount> registers{0x01, 0x02, 0x03, 0x04, 0x08};
  std::size_t next = 5;
  for (const int group : {0x20, 0x40, 0x60, 0x80}) {
    for (const std::uint8_t op : kOperators) registers[next++] = static_cast<std::uint8_t>(group + op);
  }
  for (const int group : {0xA0, 0xB0}) {
    for (int channel = 0; channel < 9; ++channel) registers[next++] = static_cast<std::uint8_t>(group + channel);
  }
  registers[next++] = 0xBD;
  for (int channel = 0; channel < 9; ++channel) registers[next++] = static_cast<std::uint8_t>(0xC0 + channel);
  for (const std::uint8_t op : kOperators) registers[next++] = static_cast<std::uint8_t>(0xE0 + op);
  return registers;
}

constexpr std::array<std::uint8_t, kRegisterCount> kCodeMap = opl2Registers();
constexpr std::uint8_t kShortDelayCode = kRegisterCount;
constexpr std::uint8_t kLongDelayCode = kRegisterCount + 1;

constexpr std::uint8_t kHardwareOpl2 = 0;
constexpr std::uint8_t kFormatInterleaved = 0;
constexpr std::uint8_t kUncompressed = 0;
// Every delay is written with the short code, up to 256 ms a pair: some
// players (adplay among them) lose time on long delays. The long code is
// declared in the header all the same.
constexpr std::uint64_t kLongestDelay = 256;
constexpr std::uint64_t kMaxPairs = 0x7FFFFFFF;
constexpr std::uint64_t kMillisecondsPerSecond = 1000;
constexpr std::uint64_t kSecondsPerDay = 86'400;

}  // namespace

DroWriter::DroWriter(const std::filesystem::path& path, DotTime origin)
    : file_(path), originMillisecond_(millisecondAt(origin)) {
  codeOfRegister_.fill(-1);
  for (std::size_t code = 0; code < kCodeMap.size(); ++code) {
    codeOfRegister_[kCodeMap[code]] = static_cast<std::int16_t>(code);
  }
  writeHeader();
}

std::uint64_t DroWriter::millisecondAt(DotTime time) { return ticksAt(time, kMillisecondsPerSecond); }

std::string DroWriter::mostTime() {
  return "the " + std::to_string(kMostMilliseconds / kMillisecondsPerSecond / kSecondsPerDay) +
         " days a DRO file holds";
}

void DroWriter::oplWrite(const OplWrite& write) {
  const std::int16_t code = codeOfRegister_[write.reg];
  if (code < 0) return;
  delayUntil(fileMillisecond(write.time));
  putPair(static_cast<std::uint8_t>(code), write.value);
}

void DroWriter::delayUntil(std::uint64_t millisecond) {
  if (millisecond > kMostMilliseconds) {
    throw std::runtime_error("cannot write " + shellQuoted(file_.path().native()) + ": more than " + mostTime());
  }
  while (millisecond > millisecond_) {
    const std::uint64_t delay = std::min(millisecond - millisecond_, kLongestDelay);
    putPair(kShortDelayCode, static_cast<std::uint8_t>(delay - 1));
    millisecond_ += delay;
  }
}

void DroWriter::putPair(std::uint8_t code, std::uint8_t value) {
  if (pairs_ == kMaxPairs) {
    throw std::runtime_error("cannot write " + shellQuoted(file_.path().native()) + ": more than a DRO file holds");
  }
  std::fputc(code, file_.stream());
  std::fputc(value, file_.stream());
  ++pairs_;
}

void DroWriter::finish(DotTime end) {
  delayUntil(fileMillisecond(end));
  file_.rewind();
  writeHeader();
  file_.finish();
}

void DroWriter::writeHeader() {
  std::vector<std::uint8_t> header{'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
  for (const std::uint64_t field : {pairs_, millisecond_}) {
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
  }
  header.insert(header.end(), {kHardwareOpl2, kFormatInterleaved, kUncompressed, kShortDelayCode, kLongDelayCode,
                               static_cast<std::uint8_t>(kCodeMap.size())});
  header.insert(header.end(), kCodeMap.begin(), kCodeMap.end());
  std::fwrite(header.data(), 1, header.size(), file_.stream());
}

}  // namespace velkor
