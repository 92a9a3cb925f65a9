// velkor_soak: the show left running for a long time (1,000,000 frames by
// default, nearly four hours of show) with nobody at the keyboard and its
// sound rendered and thrown away. It reports memory use along the way and,
// at the end, checks through the outputs alone that the run is where
// arithmetic says it must be:
//  - the frame counter: every frame came, numbered 1 to N;
//  - the scroll text: the band on the last frame's picture is exactly the
//    letters, columns and shimmer colours of loop pass N - 401;
//  - the song: each frame's synthesiser writes over the last 700 frames
//    equal those at the same song position in its first cycle. The song
//    moves 2 x speed/128 rows a frame through its pass, so its state repeats
//    after the fewest frames that move it on by whole passes (for 36 and
//    2,048 rows: 32,768 frames, 9 passes).
// Exit code 0 when all holds, 1 otherwise.
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "app/sound/opl_synth.h"
#include "app/sound/song_pass.h"
#include "data/intro_data.h"
#include "data/show_timeline.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "platform/vga/dac.h"
#include "platform/vga/video_timing.h"
#include "song_module.h"

namespace velkor {
namespace {

// Loop pass k draws frame kTitleFrame + k.
constexpr std::uint64_t kFrameBeforeLoop = kTitleFrame;
constexpr std::uint64_t kRowStepsPerPass = std::uint64_t{SongPassRows} * kRowSteps;
constexpr std::uint64_t kSongCycleFrames = kRowStepsPerPass / std::gcd(kRowStepsPerPass, kRowStepsPerFrame);
constexpr std::uint64_t kComparedFrames = 700;
constexpr std::uint32_t kBandFirstLine = 2 * 160;
constexpr std::uint32_t kBandLines = 2 * 8;
// The scroll text without its terminating zero.
constexpr std::uint64_t kTextLength = ScrollText.size() - 1;

struct FrameWrite {
  DotTime sinceFrameStart;
  std::uint8_t reg;
  std::uint8_t value;
  friend bool operator==(const FrameWrite&, const FrameWrite&) = default;
};

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

long maxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The band's pixel at x and band row `row` after loop pass k, as the
// scroller's rules make it: the column drawn in pass j has moved k - j
// pixels left of x = 319.
std::uint32_t expectedBandPixel(std::uint64_t k, std::uint32_t x, std::uint32_t row) {
  const std::uint64_t behind = 319 - x;
  if (behind >= k) return toRgb(DacColour{0, 0, 0});
  const std::uint64_t j = k - behind;
  const std::uint64_t letter = (j - 1) / 8;
  const std::uint64_t column = (j - 1) % 8;
  const auto code = static_cast<std::uint8_t>(ScrollText[letter % kTextLength]);
  if (GlyphTable[code * kGlyphBytes + column * 8 + row] == 0) return toRgb(DacColour{0, 0, 0});
  const std::uint64_t letterColour = (letter + 1) % 20;
  const std::size_t entry = (k % 20 + letterColour) * 3;
  return toRgb(DacColour{CycleColourTable[entry], CycleColourTable[entry + 1], CycleColourTable[entry + 2]});
}

class SoakHost : public MachineHost, public OplListener {
 public:
  SoakHost(std::uint64_t lastFrame, std::uint64_t referenceEnd)
      : lastFrame_(lastFrame), referenceEnd_(referenceEnd), start_(std::chrono::steady_clock::now()) {}

  void oplWrite(const OplWrite& write) override { writes_.push_back(write); }

  void frameDone(const Frame& frame) override {
    ++framesSeen_;
    if (frame.number != framesSeen_) numberedRight_ = false;
    samples_.clear();
    synth_.renderUntil(frame.end, samples_);
    keepWrites(frame.number);
    // Memory is sampled once the early frames compared are kept, and again
    // as the last frames compared begin.
    if (frame.number == referenceEnd_ + 1) {
      earlyMaxRss_ = maxResidentKilobytes();
      earlyRss_ = residentKilobytes();
    }
    if (frame.number == lastFrame_ - kComparedFrames) {
      lateMaxRss_ = maxResidentKilobytes();
      lateRss_ = residentKilobytes();
    }
    if (frame.number % 100'000 == 0) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      std::printf("soak: frame %7llu, %6.0f s, resident %.1f MB\n", static_cast<unsigned long long>(frame.number),
                  seconds, megabytes(residentKilobytes()));
      std::fflush(stdout);
    }
    if (frame.number == lastFrame_) {
      checkBand(frame);
      throw MachineStop{};
    }
  }

  OplSynth& synth() { return synth_; }

  bool report() const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double showSeconds = static_cast<double>(framesSeen_ * VideoTiming::kDotsPerFrame) / kDotClockHz;
    std::printf("soak: %llu frames, %.0f s of show (%.2f h), in %.0f s: %.0f frames/s, %.0fx real time\n",
                static_cast<unsigned long long>(framesSeen_), showSeconds, showSeconds / 3600, seconds,
                static_cast<double>(framesSeen_) / seconds, showSeconds / seconds);
    std::printf("soak: sound: %llu samples at %u Hz rendered and discarded\n",
                static_cast<unsigned long long>(synth_.samplesRendered()), synth_.sampleRate());
    std::printf("soak: memory: max resident %.1f MB at frame %llu, %.1f MB at frame %llu; resident %.1f -> %.1f MB\n",
                megabytes(earlyMaxRss_), static_cast<unsigned long long>(referenceEnd_ + 1), megabytes(lateMaxRss_),
                static_cast<unsigned long long>(lastFrame_ - kComparedFrames), megabytes(earlyRss_),
                megabytes(lateRss_));
    bool good = true;
    const auto verdict = [&good](bool holds, const std::string& what) {
      std::printf("soak: %s: %s\n", holds ? "ok" : "FAILED", what.c_str());
      good = good && holds;
    };
    verdict(framesSeen_ == lastFrame_ && numberedRight_,
            "frame counter " + std::to_string(framesSeen_) + " of " + std::to_string(lastFrame_) +
                (numberedRight_ ? ", numbered 1, 2, 3 ..." : ", numbered out of order"));
    const std::uint64_t pass = lastFrame_ - kFrameBeforeLoop;
    verdict(bandMismatches_ == 0,
            "scroll band of frame " + std::to_string(lastFrame_) + " is that of loop pass " + std::to_string(pass) +
                " (letter " + std::to_string(((pass - 1) / 8) % kTextLength) + " of the text, column " +
                std::to_string((pass - 1) % 8) + "): " + std::to_string(bandMismatches_) + " pixels differ");
    std::size_t compared = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < kComparedFrames; ++i) {
      compared += finalWrites_[i].size();
      if (finalWrites_[i] != referenceWrites_[i]) ++differing;
    }
    verdict(differing == 0 && compared > 0,
            "song: the synthesiser writes of frames " + std::to_string(lastFrame_ - kComparedFrames + 1) + ".." +
                std::to_string(lastFrame_) + " (" + std::to_string(compared) + " writes) are those of frames " +
                std::to_string(referenceEnd_ - kComparedFrames + 1) + ".." + std::to_string(referenceEnd_) +
                ", a whole number of song cycles earlier: " + std::to_string(differing) + " frames differ");
    return good;
  }

 private:
  void keepWrites(std::uint64_t number) {
    const DotTime frameStart = (number - 1) * VideoTiming::kDotsPerFrame;
    std::vector<FrameWrite>* kept = nullptr;
    if (number + kComparedFrames > referenceEnd_ && number <= referenceEnd_) {
      kept = &referenceWrites_[number + kComparedFrames - 1 - referenceEnd_];
    } else if (number + kComparedFrames > lastFrame_) {
      kept = &finalWrites_[number + kComparedFrames - 1 - lastFrame_];
    }
    if (kept != nullptr) {
      for (const OplWrite& write : writes_) kept->push_back({write.time - frameStart, write.reg, write.value});
    }
    writes_.clear();
  }

  void checkBand(const Frame& frame) {
    const std::uint64_t pass = frame.number - kFrameBeforeLoop;
    for (std::uint32_t line = kBandFirstLine; line < kBandFirstLine + kBandLines; ++line) {
      for (std::uint32_t x = 0; x < 320; ++x) {
        if (frame.pixels[std::size_t{line} * frame.width + x] !=
            expectedBandPixel(pass, x, (line - kBandFirstLine) / 2)) {
          ++bandMismatches_;
        }
      }
    }
  }

  std::uint64_t lastFrame_;
  std::uint64_t referenceEnd_;
  std::chrono::steady_clock::time_point start_;
  OplSynth synth_;
  std::vector<std::int16_t> samples_;
  std::vector<OplWrite> writes_;
  std::vector<std::vector<FrameWrite>> referenceWrites_ = std::vector<std::vector<FrameWrite>>(kComparedFrames);
  std::vector<std::vector<FrameWrite>> finalWrites_ = std::vector<std::vector<FrameWrite>>(kComparedFrames);
  std::uint64_t framesSeen_ = 0;
  bool numberedRight_ = true;
  std::uint64_t bandMismatches_ = 0;
  long earlyMaxRss_ = 0;
  long earlyRss_ = 0;
  long lateMaxRss_ = 0;
  long lateRss_ = 0;
};

int soak(std::uint64_t lastFrame) {
  // The reference window ends a whole number of song cycles before the last
  // frame, as early as it can while lying wholly inside the loop.
  const std::uint64_t cycles = (lastFrame - kFrameBeforeLoop - kComparedFrames) / kSongCycleFrames;
  const std::uint64_t referenceEnd = lastFrame - cycles * kSongCycleFrames;
  SoakHost host(lastFrame, referenceEnd);
  Machine machine(&host);
  machine.opl().addListener(&host.synth());
  machine.opl().addListener(&host);
  MusicPlayer music(machine);
  std::printf("soak: %llu frames, sound by the %s emulator at %u Hz, song compared with frames up to %llu\n",
              static_cast<unsigned long long>(lastFrame), std::string(oplEmulatorName(host.synth().emulator())).c_str(),
              host.synth().sampleRate(), static_cast<unsigned long long>(referenceEnd));
  try {
    runIntroSequence(machine, music);
  } catch (const MachineStop&) {
  } catch (const ProgramExit&) {
    std::printf("soak: FAILED: the program ended by itself\n");
    return 1;
  }
  return host.report() ? 0 : 1;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
  // Room for a song cycle between the two stretches of frames compared.
  constexpr std::uint64_t kShortest =
      velkor::kFrameBeforeLoop + velkor::kComparedFrames + velkor::kSongCycleFrames + velkor::kComparedFrames;
  std::uint64_t frames = 1'000'000;
  if (argc > 2 || (argc == 2 && std::string_view(argv[1]) == "--help")) {
    std::fprintf(stderr, "usage: velkor_soak [FRAMES]   (default 1000000, at least %llu)\n",
                 static_cast<unsigned long long>(kShortest));
    return 2;
  }
  if (argc == 2) {
    const std::string_view text = argv[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
    if (error != std::errc{} || end != text.data() + text.size() || frames < kShortest) {
      std::fprintf(stderr, "velkor_soak: FRAMES must be a number of at least %llu\n",
                   static_cast<unsigned long long>(kShortest));
      return 2;
    }
  }
  return velkor::soak(frames);
}
