// The work a floor program is handed (bench/floors/): what a mode of velkor
// cannot avoid doing, made once beforehand by velkor_floor_work from a run
// of the show, so that the floor only does that work. Plain little-endian
// records in one file, in this order:
//   magic, kind
//   sound:   emulator, rate, frames; per frame its end and its register
//            writes; the run's end; the live sound's digest and length
//   picture: width, height, rows in the pool, the pool; per frame the rows
//            that differ from the frame before, each a row of the pool
//   frames:  per frame width, height, colours, palette, indices
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkor::floors {

inline constexpr std::uint32_t kMagic = 0x524C4656;  // "VFLR"

enum class WorkKind : std::uint32_t { Sound = 1, Window = 2, Frames = 3 };

struct Write {
  std::uint64_t time;
  std::uint8_t reg;
  std::uint8_t value;
};

struct SoundWork {
  std::uint32_t emulator = 0;  // as velkor's OplEmulator
  std::uint32_t rate = 0;
  std::vector<std::uint64_t> frameEnds;
  std::vector<std::uint32_t> writesBefore;  // per frame: writes before its end, from the start
  std::vector<Write> writes;
  std::uint64_t runEnd = 0;
  std::uint64_t soundDigest = 0;  // of velkor's own sound, where known
  std::uint64_t soundSamples = 0;
};

struct PictureWork {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pool;  // rows, width pixels each
  struct Row {
    std::uint32_t y;
    std::uint32_t pooled;
  };
  std::vector<std::uint32_t> rowsBefore;  // per frame, from the start; one more at the end
  std::vector<Row> rows;
};

struct IndexedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::uint8_t> indices;
};

// FNV-1a over 16-bit samples: the same sound has the same digest.
inline std::uint64_t soundDigest(std::uint64_t digest, const std::int16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint16_t>(samples[i]);
    digest = (digest ^ (bits & 0xFF)) * 0x100000001B3ull;
    digest = (digest ^ (bits >> 8)) * 0x100000001B3ull;
  }
  return digest;
}
inline constexpr std::uint64_t kDigestStart = 0xCBF29CE484222325ull;

class WorkFile {
 public:
  WorkFile(const std::string& path, bool writing) : file_(std::fopen(path.c_str(), writing ? "wb" : "rb")) {
    if (file_ == nullptr) throw std::runtime_error("cannot open " + path);
  }
  ~WorkFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  void close() {
    const bool failed = std::ferror(file_) != 0;
    if (std::fclose(file_) != 0 || failed) {
      file_ = nullptr;
      throw std::runtime_error("cannot write the work file");
    }
    file_ = nullptr;
  }

  template <typename T>
  void put(const T& value) {
    std::fwrite(&value, sizeof value, 1, file_);
  }
  template <typename T>
  void putAll(const std::vector<T>& values) {
    put<std::uint64_t>(values.size());
    if (!values.empty()) std::fwrite(values.data(), sizeof(T), values.size(), file_);
  }
  template <typename T>
  T get() {
    T value{};
    if (std::fread(&value, sizeof value, 1, file_) != 1) throw std::runtime_error("the work file is cut short");
    return value;
  }
  template <typename T>
  std::vector<T> getAll() {
    std::vector<T> values(get<std::uint64_t>());
    if (!values.empty() && std::fread(values.data(), sizeof(T), values.size(), file_) != values.size()) {
      throw std::runtime_error("the work file is cut short");
    }
    return values;
  }

  void putHeader(WorkKind kind) {
    put(kMagic);
    put(kind);
  }
  void expect(WorkKind kind) {
    if (get<std::uint32_t>() != kMagic || get<WorkKind>() != kind)
      throw std::runtime_error("not a work file of this kind");
  }

  void putSound(const SoundWork& sound) {
    put(sound.emulator);
    put(sound.rate);
    putAll(sound.frameEnds);
    putAll(sound.writesBefore);
    putAll(sound.writes);
    put(sound.runEnd);
    put(sound.soundDigest);
    put(sound.soundSamples);
  }
  SoundWork getSound() {
    SoundWork sound;
    sound.emulator = get<std::uint32_t>();
    sound.rate = get<std::uint32_t>();
    sound.frameEnds = getAll<std::uint64_t>();
    sound.writesBefore = getAll<std::uint32_t>();
    sound.writes = getAll<Write>();
    sound.runEnd = get<std::uint64_t>();
    sound.soundDigest = get<std::uint64_t>();
    sound.soundSamples = get<std::uint64_t>();
    return sound;
  }

  void putPicture(const PictureWork& picture) {
    put(picture.width);
    put(picture.height);
    putAll(picture.pool);
    putAll(picture.rowsBefore);
    putAll(picture.rows);
  }
  PictureWork getPicture() {
    PictureWork picture;
    picture.width = get<std::uint32_t>();
    picture.height = get<std::uint32_t>();
    picture.pool = getAll<std::uint32_t>();
    picture.rowsBefore = getAll<std::uint32_t>();
    picture.rows = getAll<PictureWork::Row>();
    return picture;
  }

  void putFrame(const IndexedFrame& frame) {
    put(frame.width);
    put(frame.height);
    putAll(frame.palette);
    putAll(frame.indices);
  }
  IndexedFrame getFrame() {
    IndexedFrame frame;
    frame.width = get<std::uint32_t>();
    frame.height = get<std::uint32_t>();
    frame.palette = getAll<std::uint32_t>();
    frame.indices = getAll<std::uint8_t>();
    return frame;
  }

 private:
  std::FILE* file_;
};

}  // namespace velkor::floors
