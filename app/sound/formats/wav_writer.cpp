#include "app/sound/formats/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/quoting/quoted.h"

namespace velkor {

namespace {

static_assert(std::endian::native == std::endian::little, "samples are written in host byte order");

constexpr unsigned kChannels = 2;
constexpr unsigned kBytesPerSample = kWavBytesPerSampleFrame / kChannels;
constexpr std::uint64_t kHeaderBytes = kWavHeaderBytes;

constexpr std::string_view kSoftware = "velkor";

void putLe(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A chunk of RIFF: its id, its size and its bytes, padded to an even length.
std::string chunk(std::string_view id, std::string_view bytes) {
  std::string out(id);
  for (std::size_t i = 0; i < 4; ++i) out += static_cast<char>(bytes.size() >> (8 * i));
  out += bytes;
  if (bytes.size() % 2 != 0) out += '\0';
  return out;
}

// A LIST chunk of type INFO; each text ends in a zero.
std::vector<std::uint8_t> infoChunkOf(const WavInfo& info) {
  std::string texts = "INFO";
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"INAM", info.title}, {"IART", info.artist}, {"IPRD", info.product}, {"ICRD", info.date}, {"ISFT", kSoftware}};
  for (const auto& [id, text] : fields) {
    if (!text.empty()) texts += chunk(id, std::string(text) + '\0');
  }
  const std::string list = chunk("LIST", texts);
  if (list.size() > kWavInfoBytesMax) throw std::length_error("the WAV file's INFO texts are too long");
  return {list.begin(), list.end()};
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path, unsigned sampleRate, const WavInfo& info,
                     std::unique_ptr<SoundLevel> level)
    : file_(path), sampleRate_(sampleRate), infoChunk_(infoChunkOf(info)), level_(std::move(level)) {
  writeHeader();
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  if (!wavHolds((samples_ + samples.size()) / kChannels)) {
    throw std::runtime_error("cannot write " + shellQuoted(file_.path().native()) + ": more sound than " +
                             std::string(kWavMostSound));
  }
  std::fwrite(samples.data(), kBytesPerSample, samples.size(), file_.stream());
  if (level_) level_->hear(samples);
  samples_ += samples.size();
}

void WavWriter::applyLevel() {
  const double gain = level_->gain();
  if (gain == 1.0) return;
  if (std::fflush(file_.stream()) != 0) fail(errno);
  constexpr std::size_t kChunkSamples = 1 << 16;
  std::vector<std::int16_t> chunk(kChunkSamples);
  for (std::uint64_t done = 0; done < samples_;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSamples, samples_ - done));
    const auto offset = static_cast<off_t>(kHeaderBytes + done * kBytesPerSample);
    const std::size_t bytes = count * kBytesPerSample;
    const ssize_t read = ::pread(file_.descriptor(), chunk.data(), bytes, offset);
    if (read != static_cast<ssize_t>(bytes)) fail(read < 0 ? errno : EIO);
    applyGain(std::span(chunk).first(count), gain);
    const ssize_t written = ::pwrite(file_.descriptor(), chunk.data(), bytes, offset);
    if (written != static_cast<ssize_t>(bytes)) fail(written < 0 ? errno : ENOSPC);
    done += count;
  }
}

void WavWriter::fail(int error) const {
  throw std::runtime_error("cannot write " + shellQuoted(file_.path().native()) + ": " + std::strerror(error));
}

void WavWriter::finish() {
  if (level_) applyLevel();
  std::fwrite(infoChunk_.data(), 1, infoChunk_.size(), file_.stream());
  file_.rewind();
  writeHeader();
  file_.finish();
}

void WavWriter::writeHeader() {
  const auto dataBytes = static_cast<std::uint32_t>(samples_ * kBytesPerSample);
  std::array<std::uint8_t, kHeaderBytes> header{'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                                'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
  putLe(header, 4, dataBytes + static_cast<std::uint32_t>(kHeaderBytes - 8 + infoChunk_.size()), 4);
  putLe(header, 20, 1, 2);  // PCM
  putLe(header, 22, kChannels, 2);
  putLe(header, 24, sampleRate_, 4);
  putLe(header, 28, sampleRate_ * kChannels * kBytesPerSample, 4);
  putLe(header, 32, kChannels * kBytesPerSample, 2);
  putLe(header, 34, 8 * kBytesPerSample, 2);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  putLe(header, 40, dataBytes, 4);
  std::fwrite(header.data(), 1, header.size(), file_.stream());
}

}  // namespace velkor
