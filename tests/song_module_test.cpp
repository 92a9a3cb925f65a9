// The built-in song module: its header and song table byte for byte, its
// order lists, and that the packaged D00 player accepts it.
#include <gtest/gtest.h>

#include <adplug/d00.h>
#include <adplug/fprovide.h>
#include <adplug/silentopl.h>
#include <binstr.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/show_timeline.h"
#include "music/music_player.h"
#include "platform/vga/video_timing.h"
#include "song_module.h"
#include "support.h"

namespace velkor {
namespace {

// The song table opens with one 16-bit pointer per channel, so nine channels put the volume bytes
// at offset 18.
constexpr std::size_t kChannels = 9;

std::uint16_t word(std::size_t offset) { return testing::le16(SongModule, offset); }

std::string text(std::size_t offset, std::size_t length) {
  return std::string(SongModule.begin() + static_cast<std::ptrdiff_t>(offset),
                     SongModule.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

std::string padded(std::string value) {
  value.resize(32, ' ');
  return value;
}

// Two steps: the word at 107 is the offset of the song table, and the table holds the offset of
// each channel's list. A list opens with its speed word, so its entries begin 2 bytes further on.
std::size_t orderList(std::size_t channel) { return word(word(107) + 2 * channel); }

struct OrderEntry {
  std::uint16_t sequence;
  // Keeps the whole word as stored, 0x8000 bit included, so a stored one can't be confused with 0.
  std::uint16_t transposeWord;  // 0 when the entry has none
};

// The entries of a music channel's order list up to its jump back to entry 0.
std::vector<OrderEntry> musicEntries(std::size_t channel) {
  std::vector<OrderEntry> entries;
  std::size_t at = orderList(channel) + 2;
  while (true) {
    const std::uint16_t entry = word(at);
    if (entry == 0xFFFF) {
      EXPECT_EQ(word(at + 2), 0) << "channel " << channel << " jumps back to entry " << word(at + 2);
      return entries;
    }
    // Fatal assertions need a function that returns void, so failures in here are only recorded
    // and the walk goes on.
    EXPECT_NE(entry, 0xFFFE) << "channel " << channel << " stops";
    EXPECT_FALSE(entry >= 0x9000) << "channel " << channel << " changes speed: " << std::hex << entry;
    // A word from 0x8000 up comes before the sequence number it applies to, and the two make one
    // entry: 0x8002, 0x0005 gives {5, 0x8002}, while 0x0005 alone gives {5, 0}.
    if (entry >= 0x8000) {
      at += 2;
      entries.push_back({word(at), entry});
    } else {
      entries.push_back({entry, 0});
    }
    at += 2;
    // A list without its 0xFFFF would otherwise be followed past the end of the data.
    if (at + 2 > SongModule.size()) {
      ADD_FAILURE() << "channel " << channel << " runs off the module";
      return entries;
    }
  }
}

TEST(SongModule, HeaderFields) {
  EXPECT_EQ(text(0, 6), std::string("JCH\x26\x02\x66"));
  EXPECT_EQ(SongModule[6], 0);   // type
  EXPECT_EQ(SongModule[7], 4);   // version
  EXPECT_EQ(SongModule[8], 70);  // replay rate
  EXPECT_EQ(SongModule[9], 1);   // songs
  EXPECT_EQ(SongModule[10], 0);  // sound card
  EXPECT_EQ(text(11, 32), padded("velkor'98"));
  EXPECT_EQ(text(43, 32), padded("glimmex+kib/pluvanics"));
  for (std::size_t i = 75; i < 107; ++i) EXPECT_EQ(SongModule[i], 0) << "reserved byte " << i;
  for (const std::size_t offset : {107, 109, 111, 113, 115}) {
    EXPECT_LT(word(offset), SongModule.size()) << "table offset at " << offset;
  }
  EXPECT_EQ(word(117), 0xFFFF);
}

TEST(SongModule, SongTableNamesAnOrderListForEveryChannelAtFullVolume) {
  const std::size_t table = word(107);
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    // Fatal, because a zero pointer would make the next check read the file's header as a speed.
    ASSERT_NE(orderList(channel), 0u) << "channel " << channel;
    EXPECT_EQ(word(orderList(channel)), SongSpeed) << "speed of channel " << channel;
    // The volumes follow the nine 2-byte pointers, one byte each: channel 3's is at table + 21.
    // Zero is full volume.
    EXPECT_EQ(SongModule[table + 18 + channel], 0) << "volume of channel " << channel;
  }
}

TEST(SongModule, ChannelsTwoToEightOnlyStop) {
  for (std::size_t channel = 2; channel < kChannels; ++channel) {
    // The stop mark stands directly behind the speed word, so no sequence comes before it.
    EXPECT_EQ(word(orderList(channel) + 2), 0xFFFE) << "channel " << channel;
  }
}

TEST(SongModule, ChannelsZeroAndOneLoopWithTheirOwnInstruments) {
  std::set<std::uint16_t> instrumentsOf[2];
  for (std::size_t channel = 0; channel < 2; ++channel) {
    const auto entries = musicEntries(channel);
    ASSERT_FALSE(entries.empty());
    for (const OrderEntry& entry : entries) {
      // The word at 109 leads to a table of 2-byte sequence offsets: sequence 5 has its offset 10
      // bytes into it.
      const std::size_t pointer = word(109) + 2 * entry.sequence;
      ASSERT_LT(pointer + 1, SongModule.size());
      for (std::size_t at = word(pointer); word(at) != 0xFFFF; at += 2) {
        // The top four bits mark an instrument change and the low twelve give its number: 0xC003
        // selects instrument 3.
        if ((word(at) & 0xF000) == 0xC000) instrumentsOf[channel].insert(word(at) & 0x0FFF);
      }
    }
  }
  for (const std::uint16_t instrument : instrumentsOf[0]) {
    EXPECT_EQ(instrumentsOf[1].count(instrument), 0u) << "both channels play instrument " << instrument;
  }
  // Without this, a second channel that selects no instrument would pass the loop above unnoticed.
  EXPECT_FALSE(instrumentsOf[1].empty());
}

TEST(SongModule, PassLastsAtLeastFortyFiveSeconds) {
  // Dots per second over dots per frame gives frames per second; the cast to double comes first so
  // that the fraction is kept.
  constexpr double kTicksPerSecond = double(kDotClockHz) / VideoTiming::kDotsPerFrame * kMusicTicksPerPass;
  // Each tick counts for SongSpeed steps and a row takes kRowSteps of them.
  constexpr double kRowsPerSecond = kTicksPerSecond * SongSpeed / kRowSteps;
  EXPECT_GE(SongPassRows / kRowsPerSecond, 45.0);
}

TEST(SongModule, BuildDirectoryFileHoldsTheSameBytes) {
  ASSERT_TRUE(std::filesystem::is_regular_file(VELKOR_SONG_D00)) << VELKOR_SONG_D00;
  EXPECT_EQ(testing::readBytes(VELKOR_SONG_D00), std::vector<std::uint8_t>(SongModule.begin(), SongModule.end()));
}

// Hands the player the module from memory whatever name it asks for, so the test needs no file.
class BytesProvider : public CFileProvider {
 public:
  binistream* open(std::string) const override {
    // The stream wants a mutable pointer but is an input stream, so the constant data is not
    // written through it.
    auto* stream = new binisstream(const_cast<std::uint8_t*>(SongModule.data()), SongModule.size());
    // The module's words are little-endian, and the player reads them through this stream.
    stream->setFlag(binio::BigEndian, false);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }
};

TEST(SongModule, PackagedPlayerLoadsIt) {
  CSilentopl opl;
  Cd00Player player(&opl);
  ASSERT_TRUE(player.load("song.d00", BytesProvider()));
  // The player returns both names without the spaces that fill them up to 32 bytes in the header.
  EXPECT_EQ(player.gettitle(), "velkor'98");
  EXPECT_EQ(player.getauthor(), "glimmex+kib/pluvanics");
  EXPECT_EQ(player.getsubsongs(), 1u);
  EXPECT_EQ(player.getrefresh(), 70.0f);
}

}  // namespace
}  // namespace velkor
