// The floor programs: the cheapest program that does the work a mode of
// velkor cannot avoid, on work made beforehand (floor_work.h), so that
// velkor's cost can be given as a multiple of it (bench/floors/floors.py).
//   velkor_floor sound WORK OUT.wav
//       the emulator alone on the show's register writes, each applied at
//       its sample, to a WAV written whole at the end
//   velkor_floor png WORK FOLDER
//       libpng alone on the frames' indices and palettes, with the encoder
//       settings of velkor's PNG frames, each file opened, written once and
//       closed
//   velkor_floor window WORK
//       a small SDL program: a window of the pictures' size, each frame's
//       changed rows copied into one X shared-memory image and put, and the
//       emulator's sound of its writes queued to SDL's sound device, at the
//       adapter's frame rate, then the last screen held as velkor holds it.
//       Prints the digest of the sound it made.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <adplug/opl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sound/opl_emulators.h"
#include "floor_work.h"
#include "platform/clock.h"
#include "platform/vga/frame.h"
#include "platform/vga/video_timing.h"

namespace velkor::floors {
namespace {

double processorTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time as main began: the process started, its libraries loaded.
double timeAtMain = 0;

// The processor time of every thread from the process's start to its end
// but for loading the work, which the benchmark takes as the floor's cost:
// loading it is no work of the mode's, starting a process with the same
// libraries as velkor's is.
class WorkClock {
 public:
  WorkClock() { loading_ = processorTime() - timeAtMain; }
  ~WorkClock() { std::printf("cpu %.6f\n", processorTime() - loading_); }

 private:
  double loading_;
};

// The emulator on the writes, each at the sample its time falls on.
class Chip {
 public:
  explicit Chip(const SoundWork& sound)
      : kind_(oplEmulatorKind(static_cast<OplEmulator>(sound.emulator))),
        chip_(kind_.makeChip(sound.rate)),
        rate_(sound.rate) {}

  void write(const Write& write, std::vector<std::int16_t>& out) {
    renderTo(std::max(ticksAt(write.time, rate_), rendered_), out);
    chip_->write(write.reg, write.value);
  }
  void renderTo(std::uint64_t sample, std::vector<std::int16_t>& out) {
    if (sample <= rendered_) return;
    const std::size_t start = out.size();
    out.resize(start + 2 * (sample - rendered_));
    chip_->update(out.data() + start, static_cast<int>(sample - rendered_));
    if (kind_.gain != kUnityGain) {
      for (std::size_t i = start; i < out.size(); ++i) {
        out[i] = static_cast<std::int16_t>(
            std::clamp<std::int32_t>((out[i] * kind_.gain + kUnityGain / 2) >> 16, INT16_MIN, INT16_MAX));
      }
    }
    rendered_ = sample;
  }
  std::uint64_t sampleAt(DotTime time) const { return ticksAt(time, rate_); }

 private:
  const OplEmulatorKind& kind_;
  std::unique_ptr<Copl> chip_;
  unsigned rate_;
  std::uint64_t rendered_ = 0;
};

void writeWhole(int fd, const void* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, size - done);
    if (n <= 0) throw std::runtime_error("cannot write");
    done += static_cast<std::size_t>(n);
  }
}

int sound(const std::string& work, const std::string& path) {
  WorkFile in(work, false);
  in.expect(WorkKind::Sound);
  const SoundWork sound = in.getSound();
  const WorkClock clock;
  Chip chip(sound);
  const std::uint64_t samples = chip.sampleAt(sound.runEnd);
  std::vector<std::int16_t> out;
  out.reserve(2 * samples + 22);
  out.resize(22);  // the header's 44 bytes, filled in below
  for (const Write& write : sound.writes) chip.write(write, out);
  chip.renderTo(samples, out);
  const auto dataBytes = static_cast<std::uint32_t>((out.size() - 22) * 2);
  unsigned char header[44];
  const auto put32 = [&header](int at, std::uint32_t value) { std::memcpy(header + at, &value, 4); };
  const auto put16 = [&header](int at, std::uint16_t value) { std::memcpy(header + at, &value, 2); };
  std::memcpy(header, "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, sound.rate);
  put32(28, sound.rate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(header + 36, "data", 4);
  put32(40, dataBytes);
  std::memcpy(out.data(), header, sizeof header);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  writeWhole(fd, out.data(), out.size() * 2);
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
  return 0;
}

void appendBytes(png_structp png, png_bytep bytes, png_size_t size) {
  auto* file = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  file->insert(file->end(), bytes, bytes + size);
}
void flushNothing(png_structp) {}

// libpng jumps back here on failure, so nothing here needs destroying.
void encodeFrame(const IndexedFrame& frame, std::vector<std::uint8_t>& file) {
  file.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed");
  png_set_write_fn(png, &file, appendBytes, flushNothing);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_check_for_invalid_index(png, 0);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    palette[i] = {static_cast<png_byte>(frame.palette[i] >> 16), static_cast<png_byte>(frame.palette[i] >> 8),
                  static_cast<png_byte>(frame.palette[i])};
  }
  png_set_PLTE(png, info, palette, static_cast<int>(frame.palette.size()));
  // The monitor's shape of a pixel, in lowest terms.
  const std::uint32_t x = kMonitorHeight * frame.width;
  const std::uint32_t y = kMonitorWidth * frame.height;
  const std::uint32_t divisor = std::gcd(x, y);
  png_set_pHYs(png, info, x / divisor, y / divisor, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (std::uint32_t row = 0; row < frame.height; ++row) {
    png_write_row(png, frame.indices.data() + std::size_t{row} * frame.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

int png(const std::string& work, const std::string& folder) {
  WorkFile in(work, false);
  in.expect(WorkKind::Frames);
  std::vector<IndexedFrame> frames;
  for (;;) {
    try {
      frames.push_back(in.getFrame());
    } catch (const std::runtime_error&) {
      break;
    }
  }
  const WorkClock clock;
  std::vector<std::uint8_t> file;
  for (std::size_t number = 1; number <= frames.size(); ++number) {
    const IndexedFrame& frame = frames[number - 1];
    encodeFrame(frame, file);
    char name[48];
    std::snprintf(name, sizeof name, "/frame-%06zu.png", number);
    const std::string path = folder + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    writeWhole(fd, file.data(), file.size());
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
  }
  return 0;
}

[[noreturn]] void sdlFailed(const char* what) { throw std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

int window(const std::string& work) {
  WorkFile in(work, false);
  in.expect(WorkKind::Window);
  const SoundWork sound = in.getSound();
  const PictureWork picture = in.getPicture();
  const WorkClock clock;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) sdlFailed("SDL_Init");
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        static_cast<int>(picture.width), static_cast<int>(picture.height), 0);
  if (window == nullptr) sdlFailed("SDL_CreateWindow");
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) sdlFailed("not an X window");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || !XShmQueryExtension(display)) throw std::runtime_error("no MIT-SHM");
  const ::Window target = wm.info.x11.window;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, target, &attributes);
  XShmSegmentInfo segment{};
  XImage* image =
      XShmCreateImage(display, attributes.visual, 24, ZPixmap, nullptr, &segment, picture.width, picture.height);
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * picture.height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  const GC gc = XCreateGC(display, target, 0, nullptr);
  const std::size_t pitch = static_cast<std::size_t>(image->bytes_per_line) / 4;

  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sound.rate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(sound.rate / 100);
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) sdlFailed("SDL_OpenAudioDevice");
  SDL_PauseAudioDevice(device, 0);

  Chip chip(sound);
  std::vector<std::int16_t> samples;
  std::uint64_t digest = kDigestStart;
  constexpr long kFrameNanoseconds = static_cast<long>(VideoTiming::kDotsPerFrame * 1'000'000'000ull / kDotClockHz);
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  std::size_t write = 0;
  for (std::size_t frame = 0; frame < sound.frameEnds.size(); ++frame) {
    samples.clear();
    for (; write < sound.writesBefore[frame]; ++write) chip.write(sound.writes[write], samples);
    chip.renderTo(chip.sampleAt(sound.frameEnds[frame]), samples);
    digest = soundDigest(digest, samples.data(), samples.size());
    SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * 2));
    const std::uint32_t first = picture.rowsBefore[frame];
    const std::uint32_t end = picture.rowsBefore[frame + 1];
    for (std::uint32_t i = first; i < end; ++i) {
      std::memcpy(reinterpret_cast<std::uint32_t*>(image->data) + picture.rows[i].y * pitch,
                  picture.pool.data() + std::size_t{picture.rows[i].pooled} * picture.width, picture.width * 4);
    }
    // A put a band of consecutive rows.
    for (std::uint32_t i = first; i < end;) {
      std::uint32_t j = i + 1;
      while (j < end && picture.rows[j].y == picture.rows[j - 1].y + 1) ++j;
      XShmPutImage(display, target, gc, image, 0, static_cast<int>(picture.rows[i].y), 0,
                   static_cast<int>(picture.rows[i].y), picture.width, j - i, False);
      i = j;
    }
    XFlush(display);
    for (SDL_Event event; SDL_PollEvent(&event);) {
    }
    due.tv_nsec += kFrameNanoseconds;
    if (due.tv_nsec >= 1'000'000'000) {
      due.tv_nsec -= 1'000'000'000;
      ++due.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
    }
  }
  // The last screen held, as velkor holds it, while the sound plays out.
  SDL_Delay(3000);
  XShmDetach(display, &segment);
  XDestroyImage(image);
  shmdt(segment.shmaddr);
  XFreeGC(display, gc);
  XCloseDisplay(display);
  SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  std::printf("sound %016" PRIx64 "\n", digest);
  return 0;
}

}  // namespace
}  // namespace velkor::floors

int main(int argc, char** argv) {
  using namespace velkor::floors;
  timeAtMain = processorTime();
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sound" && argc == 4) return sound(argv[2], argv[3]);
    if (mode == "png" && argc == 4) return png(argv[2], argv[3]);
    if (mode == "window" && argc == 3) return window(argv[2]);
    std::fprintf(stderr,
                 "usage: velkor_floor sound WORK OUT.wav\n"
                 "       velkor_floor png WORK FOLDER\n"
                 "       velkor_floor window WORK\n");
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velkor_floor: %s\n", error.what());
    return 1;
  }
}
