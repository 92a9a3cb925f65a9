#include "music/music_player.h"

#include <adplug/d00.h>
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <binstr.h>

#include <array>
#include <string>

#include "platform/machine.h"
#include "platform/opl_port.h"

namespace velkor {

namespace {

// Operator offsets of the nine melodic channels: the modulator; the carrier is 3 above.
constexpr std::array<std::uint8_t, 9> kOperatorOffsets{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr std::uint8_t kKeyOnBlock = 0xB0;
constexpr std::uint8_t kScaleLevel = 0x40;
constexpr std::uint8_t kSustainRelease = 0x80;
constexpr std::uint8_t kRhythm = 0xBD;
constexpr std::uint8_t kGreatestAttenuation = 0x3F;
constexpr std::uint8_t kFastestRelease = 0x0F;
constexpr std::uint8_t kCarrierOffset = 3;
constexpr std::size_t kSongCountOffset = 9;

// The D00 player's view of the synthesiser: each register write goes out as
// the program would do it, register number to 388h, then the value to 389h.
// While muted (the player's own reset during loading and rewinding) writes go nowhere.
class PortOpl : public Copl {
 public:
  explicit PortOpl(Machine& machine) : machine_(machine) {}

  void write(int reg, int value) override {
    if (muted_) return;
    machine_.out(OplPort::kAddressPort, static_cast<std::uint8_t>(reg));
    machine_.out(OplPort::kDataPort, static_cast<std::uint8_t>(value));
  }
  // The player calls this to reset the chip when a song starts; the silence
  // written by initialise and stopAll already leaves it in a known state.
  void init() override {}

  void setMuted(bool muted) { muted_ = muted; }

 private:
  Machine& machine_;
  bool muted_ = false;
};

// Hands the module's bytes to the player's loader as if they were a file.
class ModuleInMemory : public CFileProvider {
 public:
  explicit ModuleInMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  binistream* open(std::string) const override {
    // binisstream only reads through the pointer; the loader copies the bytes.
    auto* stream = new binisstream(const_cast<std::uint8_t*>(bytes_.data()), static_cast<unsigned long>(bytes_.size()));
    stream->setFlag(binio::BigEndian, false);
    stream->setFlag(binio::FloatIEEE);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

class MusicPlayer::Impl {
 public:
  explicit Impl(Machine& machine) : opl_(machine) {}

  void initialise(std::span<const std::uint8_t> module) {
    module_ = module;
    songCount_ = module.size() > kSongCountOffset ? module[kSongCountOffset] : 0;
    player_ = std::make_unique<Cd00Player>(&opl_);
    opl_.setMuted(true);
    if (!player_->load("song.d00", ModuleInMemory(module_))) player_.reset();
    opl_.setMuted(false);
    stopAll();
  }

  void startSong(unsigned song) {
    if (!player_ || song >= songCount_) return;
    player_->rewind(static_cast<int>(song));
    playing_ = true;
  }

  void tick() {
    if (playing_) player_->update();
  }

  void stopAll() {
    playing_ = false;
    for (std::uint8_t channel = 0; channel < kOperatorOffsets.size(); ++channel) {
      opl_.write(kKeyOnBlock + channel, 0);
    }
    for (const std::uint8_t modulator : kOperatorOffsets) {
      for (const std::uint8_t op : {modulator, static_cast<std::uint8_t>(modulator + kCarrierOffset)}) {
        opl_.write(kScaleLevel + op, kGreatestAttenuation);
        opl_.write(kSustainRelease + op, kFastestRelease);
      }
    }
    opl_.write(kRhythm, 0);
    if (player_) {
      // Back to the start of song 0 with every channel idle; the rewind's own
      // chip reset would only repeat what was just written.
      opl_.setMuted(true);
      player_->rewind(0);
      opl_.setMuted(false);
    }
  }

 private:
  PortOpl opl_;
  std::unique_ptr<Cd00Player> player_;
  std::span<const std::uint8_t> module_;
  unsigned songCount_ = 0;
  bool playing_ = false;
};

MusicPlayer::MusicPlayer(Machine& machine) : impl_(std::make_unique<Impl>(machine)) {}
MusicPlayer::~MusicPlayer() = default;
void MusicPlayer::initialise(std::span<const std::uint8_t> module) { impl_->initialise(module); }
void MusicPlayer::startSong(unsigned song) { impl_->startSong(song); }
void MusicPlayer::tick() { impl_->tick(); }
void MusicPlayer::stopAll() { impl_->stopAll(); }

}  // namespace velkor
