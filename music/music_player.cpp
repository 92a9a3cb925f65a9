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
constexpr std::uint8_t kKeyOnBlock = OplPort::kKeyOnBlock;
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

// AdPlug's D00 player, followed row by row: which entry of its order list
// each channel plays and how many rows into its sequence it is, read from
// the player's own channel state around each tick.
class FollowedD00Player : public Cd00Player {
 public:
  using Cd00Player::Cd00Player;

  bool update() override {
    // A channel reads its next row on a tick that finds its counter past
    // 7Fh (version 4 modules count up by the channel's speed).
    std::array<bool, kChannels> rowDue{};
    std::array<Position, kChannels> before{};
    for (unsigned c = 0; c < kChannels; ++c) {
      rowDue[c] = channel[c].speed != 0 && channel[c].del > kRowCounterMask;
      before[c] = {channel[c].ordpos, channel[c].pattpos};
    }
    const bool going = Cd00Player::update();
    ++ticks_;
    for (unsigned c = 0; c < kChannels; ++c) {
      if (!rowDue[c]) continue;
      // A sequence started: the first, or the order list moved on, or the
      // one entry it jumped back to started over.
      const bool started =
          !begun_[c] || channel[c].ordpos != before[c].order || channel[c].pattpos < before[c].sequence;
      rows_[c] = started ? 0 : rows_[c] + 1;
      begun_[c] = true;
    }
    return going;
  }

  void rewind(int subsong) override {
    Cd00Player::rewind(subsong);
    ticks_ = 0;
    rows_.fill(0);
    begun_.fill(false);
  }

  SongPosition position() const {
    SongPosition position;
    position.ticks = ticks_;
    for (unsigned c = 0; c < kChannels; ++c) {
      const unsigned short* order = channel[c].order;
      if (order == nullptr) continue;
      SongPosition::Channel& shown = position.channels[c];
      // The module is the intro's own: its order lists are whole, each
      // ending with a jump or a stop.
      shown.playing = begun_[c] && word(order, channel[c].ordpos) != kOrderStop;
      for (unsigned short i = 0; i < channel[c].ordpos; ++i) {
        if (word(order, i) < kOrderCommand) ++shown.order;
      }
      shown.row = rows_[c];
    }
    return position;
  }

 private:
  static constexpr unsigned kChannels = 9;
  static constexpr unsigned short kRowCounterMask = 0x7F;
  static constexpr unsigned short kOrderCommand = 0x8000;  // transpose, speed, stop and jump
  static constexpr unsigned short kOrderStop = 0xFFFE;

  struct Position {
    unsigned short order = 0;
    unsigned short sequence = 0;
  };

  // The module's words are little-endian, wherever they lie.
  static unsigned short word(const unsigned short* words, unsigned index) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words + index);
    return static_cast<unsigned short>(bytes[0] | bytes[1] << 8);
  }

  std::uint64_t ticks_ = 0;
  std::array<unsigned, kChannels> rows_{};
  std::array<bool, kChannels> begun_{};
};

}  // namespace

class MusicPlayer::Impl {
 public:
  explicit Impl(Machine& machine) : opl_(machine) {}

  void initialise(std::span<const std::uint8_t> module) {
    module_ = module;
    songCount_ = module.size() > kSongCountOffset ? module[kSongCountOffset] : 0;
    player_ = std::make_unique<FollowedD00Player>(&opl_);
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

  SongPosition position() const {
    if (!player_ || !playing_) return {};
    SongPosition position = player_->position();
    position.playing = true;
    return position;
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
  std::unique_ptr<FollowedD00Player> player_;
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
SongPosition MusicPlayer::position() const { return impl_->position(); }

}  // namespace velkor
