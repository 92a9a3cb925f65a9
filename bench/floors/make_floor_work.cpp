// Makes the work of a floor program (floor_work.h) from a run of the show
// through velkor's own run, the way the mode being weighed runs it:
//   velkor_floor_work sound KEYS OUT
//       a headless run with the scripted viewer (the run of --wav): every
//       register write, with the frames' ends and the run's end
//   velkor_floor_work window KEYS WIDTHxHEIGHT sharp|crt EMULATOR OUT [RATE]
//       a live run with the keys, as the window plays it: the register
//       writes, velkor's live sound at RATE Hz (48,000, the window's under
//       SDL's dummy driver, unless given; its digest), and each
//       frame's picture at the window's size, as the window draws it (the
//       scaler's sharp picture, or the CRT look), with the rows that differ
//       from the frame before
//   velkor_floor_work frames COUNT OUT
//       the first COUNT frames of the headless show as indices into a
//       palette of their colours, in the order they first appear, as the
//       PNG frames hold them
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/picture/crt_look.h"
#include "app/picture/picture_scaler.h"
#include "app/run/show_run.h"
#include "floor_work.h"

namespace velkor::floors {
namespace {

constexpr unsigned kWindowRate = 48'000;  // the rate SDL's dummy driver takes

// Takes the register writes and the frames' ends as the run brings its
// outputs up to each frame.
class WriteTaker : public Output, public OplListener {
 public:
  explicit WriteTaker(SoundWork& sound) : sound_(sound) {}
  void oplWrite(const OplWrite& write) override { sound_.writes.push_back({write.time, write.reg, write.value}); }
  bool wantsPicture(std::uint64_t) const override { return false; }
  void frameDone(const Frame& frame) override {
    sound_.frameEnds.push_back(frame.end);
    sound_.writesBefore.push_back(static_cast<std::uint32_t>(sound_.writes.size()));
  }
  void finish(DotTime end) override { sound_.runEnd = end; }
  void publish() override {}

 private:
  SoundWork& sound_;
};

OutputOrder takeWrites(SoundWork& sound) {
  return {"", [&sound](OplPort& opl) {
            auto taker = std::make_unique<WriteTaker>(sound);
            opl.addListener(taker.get());
            return std::unique_ptr<Output>(std::move(taker));
          }};
}

// The window's pictures, as it draws them, and the live sound it plays.
class WindowPictures : public FrontEnd {
 public:
  WindowPictures(PictureWork& picture, SoundWork& sound, bool crt) : picture_(picture), sound_(sound) {
    rate_ = sound.rate;
    if (crt) look_.emplace(static_cast<int>(picture.width), static_cast<int>(picture.height));
    shown_.assign(std::size_t{picture.width} * picture.height, 0);
    sound_.soundDigest = kDigestStart;
  }
  std::optional<unsigned> liveSampleRate() const override { return rate_; }
  bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound, std::vector<std::uint8_t>&) override {
    sound_.soundDigest = soundDigest(sound_.soundDigest, liveSound.data(), liveSound.size());
    sound_.soundSamples += liveSound.size();
    const PictureSize size{static_cast<int>(picture_.width), static_cast<int>(picture_.height)};
    std::span<const std::uint32_t> made;
    if (look_) {
      made = look_->render(frame);
    } else {
      scaled_.resize(shown_.size());
      scaler_.scale(frame.pixels, {static_cast<int>(frame.width), static_cast<int>(frame.height)},
                    {scaled_.data(), size.width, size}, {0, 0, size.width, size.height});
      made = scaled_;
    }
    picture_.rowsBefore.push_back(static_cast<std::uint32_t>(picture_.rows.size()));
    const std::size_t width = picture_.width;
    for (std::uint32_t y = 0; y < picture_.height; ++y) {
      const std::uint32_t* row = made.data() + y * width;
      std::uint32_t* shown = shown_.data() + y * width;
      if (first_ || std::memcmp(row, shown, width * 4) != 0) {
        std::memcpy(shown, row, width * 4);
        picture_.rows.push_back({y, pooled(row)});
      }
    }
    first_ = false;
    return true;
  }

 private:
  std::uint32_t pooled(const std::uint32_t* row) {
    const std::string key(reinterpret_cast<const char*>(row), picture_.width * 4);
    const auto [at, added] = known_.try_emplace(key, static_cast<std::uint32_t>(known_.size()));
    if (added) picture_.pool.insert(picture_.pool.end(), row, row + picture_.width);
    return at->second;
  }

  PictureWork& picture_;
  SoundWork& sound_;
  unsigned rate_;
  std::optional<CrtLook> look_;
  PictureScaler scaler_;
  std::vector<std::uint32_t> scaled_;
  std::vector<std::uint32_t> shown_;
  std::unordered_map<std::string, std::uint32_t> known_;
  bool first_ = true;
};

// The frames as the PNG frames hold them.
class IndexedFrames : public FrontEnd {
 public:
  explicit IndexedFrames(WorkFile& out) : out_(out) {}
  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    IndexedFrame indexed{frame.width, frame.height, {}, {}};
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    indexed.indices.reserve(frame.pixels.size());
    for (const std::uint32_t pixel : frame.pixels) {
      const std::uint32_t colour = pixel & 0xFFFFFF;
      const auto [at, added] = index.try_emplace(colour, static_cast<std::uint8_t>(indexed.palette.size()));
      if (added) {
        if (indexed.palette.size() == 256) throw std::runtime_error("a frame of more than 256 colours");
        indexed.palette.push_back(colour);
      }
      indexed.indices.push_back(at->second);
    }
    out_.putFrame(indexed);
    ++frames_;
    return true;
  }
  std::uint64_t frames() const { return frames_; }

 private:
  WorkFile& out_;
  std::uint64_t frames_ = 0;
};

class NoFrontEnd : public FrontEnd {
 public:
  bool wantsPicture(std::uint64_t) const override { return false; }
  bool frameDone(const Frame&, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override { return true; }
};

int makeSound(const std::string& keys, const std::string& path) {
  RunSettings settings;
  settings.viewer = Viewer::Scripted;
  settings.keys = parseKeyScript(keys);
  settings.quiet = true;
  SoundSettings sound;
  SoundWork work;
  work.emulator = static_cast<std::uint32_t>(kDefaultFileEmulator);
  work.rate = kOplChipRate;
  {
    std::vector<OutputOrder> orders;
    orders.push_back(takeWrites(work));
    ShowRun run(settings, sound, std::move(orders));
    NoFrontEnd frontEnd;
    run.play(frontEnd);
  }
  WorkFile out(path, true);
  out.putHeader(WorkKind::Sound);
  out.putSound(work);
  out.close();
  std::printf("%zu frames, %zu register writes\n", work.frameEnds.size(), work.writes.size());
  return 0;
}

int makeWindow(const std::string& keys, const std::string& size, const std::string& look, const std::string& emulator,
               const std::string& path, unsigned rate) {
  unsigned width = 0;
  unsigned height = 0;
  if (std::sscanf(size.c_str(), "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
    throw std::runtime_error("not a size: " + size);
  }
  const std::optional<OplEmulator> chip = oplEmulatorNamed(emulator);
  if (!chip) throw std::runtime_error("no emulator " + emulator);
  RunSettings settings;
  settings.keys = parseKeyScript(keys);
  SoundSettings sound;
  sound.emulator = *chip;
  SoundWork work;
  work.emulator = static_cast<std::uint32_t>(*chip);
  work.rate = rate;
  PictureWork picture;
  picture.width = width;
  picture.height = height;
  {
    std::vector<OutputOrder> orders;
    orders.push_back(takeWrites(work));
    ShowRun run(settings, sound, std::move(orders));
    WindowPictures frontEnd(picture, work, look == "crt");
    run.play(frontEnd);
  }
  picture.rowsBefore.push_back(static_cast<std::uint32_t>(picture.rows.size()));
  WorkFile out(path, true);
  out.putHeader(WorkKind::Window);
  out.putSound(work);
  out.putPicture(picture);
  out.close();
  std::printf("sound %016llx\n", static_cast<unsigned long long>(work.soundDigest));
  std::printf("%zu frames, %zu register writes, %zu rows put (%.1f a frame), %zu rows pooled\n", work.frameEnds.size(),
              work.writes.size(), picture.rows.size(),
              static_cast<double>(picture.rows.size()) / static_cast<double>(work.frameEnds.size()),
              picture.pool.size() / width);
  return 0;
}

int makeFrames(const std::string& count, const std::string& path) {
  RunSettings settings;
  settings.viewer = Viewer::Scripted;
  settings.frames = std::stoull(count);
  settings.quiet = true;
  WorkFile out(path, true);
  out.putHeader(WorkKind::Frames);
  SoundSettings sound;
  ShowRun run(settings, sound);
  IndexedFrames frontEnd(out);
  run.play(frontEnd);
  out.close();
  std::printf("%llu frames\n", static_cast<unsigned long long>(frontEnd.frames()));
  return 0;
}

}  // namespace
}  // namespace velkor::floors

int main(int argc, char** argv) {
  using namespace velkor::floors;
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sound" && argc == 4) return makeSound(argv[2], argv[3]);
    if (mode == "window" && (argc == 7 || argc == 8)) {
      return makeWindow(argv[2], argv[3], argv[4], argv[5], argv[6],
                        argc == 8 ? static_cast<unsigned>(std::stoul(argv[7])) : kWindowRate);
    }
    if (mode == "frames" && argc == 4) return makeFrames(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: velkor_floor_work sound KEYS OUT\n"
                 "       velkor_floor_work window KEYS WIDTHxHEIGHT sharp|crt EMULATOR OUT [RATE]\n"
                 "       velkor_floor_work frames COUNT OUT\n");
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velkor_floor_work: %s\n", error.what());
    return 1;
  }
}
