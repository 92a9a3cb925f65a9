// The show in a browser page: a front end of the one run of the show. At the
// end of each frame it hands the picture (as the canvas's RGBA bytes) and the
// frame's live sound to the page's script and, where the page has no room
// for another frame, waits through Asyncify until it has; the program
// itself runs straight through as under every other front end. The page is
// a player (page_player.h): it may seek while the run waits, and the last
// screen waits for it to seek again. The page (Module.page, given by the
// script that loads this module) owns the pacing, the audio and the keys; under
// node the same module is driven by the exactness test. The picture is the
// frame scaled sharp to the size the page shows it at in the screen's own
// pixels, as the window and the films scale it, or where the page asks for
// none (nearest scaling, which the browser does; the CRT look; node) the
// frame itself. While the show stands (paused, or ended) the page may ask
// for a frame it holds again, made for the page's size as it is now
// (velkor_remake): the frames it may still show are kept, past the run's end.
// While the page shows the inspector, the records of those frames are kept
// too, and the page has the inspector of the frame it shows painted
// (velkor_inspector), at its size, with the scan line under the pointer.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/front_end/inspection.h"
#include "app/picture/changed_rows.h"
#include "app/picture/inspector_view.h"
#include "app/picture/picture_scaler.h"
#include "app/run/run_settings.h"
#include "app/run/show_run.h"
#include "app/sound/opl_emulators.h"
#include "app/sound/sound_cards.h"
#include "app/sound/sound_settings.h"
#include "app/values/key_script.h"
#include "app/web/canvas_picture.h"
#include "app/web/page_crt.h"
#include "app/web/page_player.h"
#include "platform/vga/frame.h"

namespace {

// clang-format off
// The frame's picture, the rows [top, bottom) in which it differs from the
// picture before, its sound (interleaved stereo), the frame's own size and
// whether it is the frame a seek asked for (it comes whole then) to the
// page. Returns whether the page has no room for the next frame yet: then
// it has said what to wait for (a promise), and pageWait waits.
EM_JS(int, pageFrame, (double number, int width, int height, const std::uint8_t* rgba, int top, int bottom,
                       const std::int16_t* samples, int sampleFrames, int frameWidth, int frameHeight, int sought), {
  Module.pageRoom = Module.page.frame(number, width, height, HEAPU8.subarray(rgba, rgba + width * height * 4), top,
                                      bottom, HEAP16.subarray(samples >> 1, (samples >> 1) + sampleFrames * 2),
                                      frameWidth, frameHeight, sought !== 0);
  return Module.pageRoom ? 1 : 0;
});
// Waits, through Asyncify, until the page has room for the next frame: only
// then is the module's stack unwound and wound again.
EM_ASYNC_JS(void, pageWait, (), {
  const room = Module.pageRoom;
  Module.pageRoom = null;
  await room;
});
// The program has ended with frame `number` on screen: returns once the page
// has sought elsewhere (at once where it does not hold the last screen).
EM_ASYNC_JS(void, pageHold, (double number), {
  if (Module.page.hold) await Module.page.hold(number);
});
// Frame `number`'s whole picture made again, for the page to show in place of the one it holds.
EM_JS(void, pageRemade, (double number, int width, int height, const std::uint8_t* rgba, int frameWidth,
                         int frameHeight), {
  Module.page.remade(number, width, height, new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)),
                     frameWidth, frameHeight);
});
// Whether the page shows the inspector (the exactness test's has none).
EM_JS(int, pageInspecting, (), { return Module.page.inspecting && Module.page.inspecting() ? 1 : 0; });
// Frame `number`'s inspector, `width` x `height`, to the page.
EM_JS(void, pageInspector, (double number, int width, int height, const std::uint8_t* rgba), {
  Module.page.inspector(number, width, height,
                        new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)));
});
// Where the picture and the inspector beside it lie in the page's room, in its pixels.
EM_JS(void, pageSplit, (int x, int y, int width, int height, int inspectorX, int inspectorWidth), {
  Module.page.split = { x, y, width, height, inspectorX, inspectorWidth };
});
// Whether the page asks for frames again (then it names the oldest it holds); the exactness test's does not.
EM_JS(int, pageRemakes, (), { return Module.page.remade ? 1 : 0; });
EM_JS(double, pageOldestHeld, (), { return Module.page.oldestHeld(); });
// The picture's size in the screen's pixels into size[0], size[1]; false
// where the page takes the frames as they are.
EM_JS(int, pageScreenSize, (int* size), {
  const screen = Module.page.screenSize ? Module.page.screenSize() : null;
  if (!screen) return 0;
  HEAP32[size >> 2] = screen[0];
  HEAP32[(size >> 2) + 1] = screen[1];
  return 1;
});
// Moves up to `room` key bytes the viewer has typed into `bytes`; returns how many.
EM_JS(int, pageTakeKeys, (std::uint8_t* bytes, int room), {
  const typed = Module.page.takeKeys(room);
  HEAPU8.set(typed, bytes);
  return typed.length;
});
// clang-format on

}  // namespace

namespace velkor {

namespace {

constexpr int kKeyRoom = 64;

// A frame's picture as the page shows it, in the canvas's bytes: scaled
// sharp to the size the page asks for in the screen's pixels, or the frame
// itself where it asks for none. Each picture after the first is made from
// the rows that changed.
class PagePicture {
 public:
  // Makes `frame`'s picture; returns the rows in which it differs from the
  // one before, or all of them for a picture asked `whole`.
  CanvasRows take(const Frame& frame, bool whole = false) {
    int size[2];
    if (!pageScreenSize(size) || size[0] <= 0 || size[1] <= 0) {
      sourceRows_.forget();
      shown_ = frame;
      if (whole) return canvas_.takeChanged(frame, {0, static_cast<int>(frame.height)});
      return canvas_.take(frame);
    }
    const PictureSize screen{size[0], size[1]};
    const std::span<const std::uint8_t> changed = sourceRows_.compare(frame);
    whole = whole || sourceRows_.all() || screen != scaledSize_;
    scaled_.resize(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height));
    scaledSize_ = screen;
    CanvasRows written{screen.height, 0};
    for (const RowSpan& span :
         scaler_.scale(frame.pixels, {static_cast<int>(frame.width), static_cast<int>(frame.height)},
                       {scaled_.data(), screen.width, screen}, {0, 0, screen.width, screen.height},
                       whole ? std::span<const std::uint8_t>{} : changed)) {
      written.top = std::min(written.top, span.first);
      written.bottom = std::max(written.bottom, span.first + span.count);
    }
    if (written.top >= written.bottom) written = {};
    shown_ = {frame.number, static_cast<std::uint32_t>(screen.width), static_cast<std::uint32_t>(screen.height),
              scaled_, frame.end};
    return canvas_.takeChanged(shown_, written);
  }

  int width() const { return static_cast<int>(shown_.width); }
  int height() const { return static_cast<int>(shown_.height); }
  const std::uint8_t* bytes() const { return canvas_.bytes(); }

 private:
  CanvasPicture canvas_;
  ChangedRows sourceRows_;  // of the frames, for the scaler
  PictureScaler scaler_;
  std::vector<std::uint32_t> scaled_;  // the picture at the page's size, 0x00RRGGBB
  PictureSize scaledSize_;
  Frame shown_;  // what goes on the canvas
};

// Copies of the frames the page holds: the one on screen and those made ahead of it.
class KeptFrames {
 public:
  void keep(const Frame& frame) {
    Kept kept{frame.number, frame.width, frame.height, frame.end, {}};
    if (!spare_.empty()) {
      kept.pixels = std::move(spare_.back());
      spare_.pop_back();
    }
    kept.pixels.assign(frame.pixels.begin(), frame.pixels.end());
    frames_.push_back(std::move(kept));
  }

  void forgetBefore(double number) {
    while (!frames_.empty() && static_cast<double>(frames_.front().number) < number) {
      spare_.push_back(std::move(frames_.front().pixels));
      frames_.pop_front();
    }
  }

  void forgetAll() { forgetBefore(std::numeric_limits<double>::infinity()); }

  std::optional<Frame> find(double number) const {
    for (const Kept& kept : frames_) {
      if (static_cast<double>(kept.number) == number) {
        return Frame{kept.number, kept.width, kept.height, kept.pixels, kept.end};
      }
    }
    return std::nullopt;
  }

 private:
  struct Kept {
    std::uint64_t number;
    std::uint32_t width;
    std::uint32_t height;
    DotTime end;
    std::vector<std::uint32_t> pixels;
  };
  std::deque<Kept> frames_;
  std::vector<std::vector<std::uint32_t>> spare_;
};

// The page's frames outlive the run that made them: the last screen stays, to be made again.
KeptFrames& keptFrames() {
  static KeptFrames frames;
  return frames;
}

// The records of the frames the page holds, while it shows the inspector.
class KeptInspections {
 public:
  void keep(const Inspection& inspection) { records_.push_back(inspection); }
  void forgetBefore(double number) {
    while (!records_.empty() && static_cast<double>(records_.front().frame) < number) records_.pop_front();
  }
  void forgetAll() { records_.clear(); }
  const Inspection* find(double number) const {
    for (const Inspection& record : records_) {
      if (static_cast<double>(record.frame) == number) return &record;
    }
    return nullptr;
  }

 private:
  std::deque<Inspection> records_;
};

KeptInspections& keptInspections() {
  static KeptInspections records;
  return records;
}

class PageFrontEnd : public FrontEnd {
 public:
  explicit PageFrontEnd(unsigned sampleRate) : sampleRate_(sampleRate), remakes_(pageRemakes() != 0) {}

  std::optional<unsigned> liveSampleRate() const override { return sampleRate_; }
  void attachPlayer(Player& player) override {
    player_ = &player;
    attachPagePlayer(&player);
    tellBarLook();
  }

  bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound,
                 std::vector<std::uint8_t>& typed) override {
    // The page has dropped what it held before a seek, and takes the frame sought whole.
    const bool sought = takeSeekLanding();
    if (remakes_) {
      if (sought) keptFrames().forgetAll();
      keptFrames().forgetBefore(pageOldestHeld());
      keptFrames().keep(frame);
      keptInspections().forgetBefore(pageOldestHeld());
      if (player_ != nullptr && pageInspecting() != 0) keptInspections().keep(player_->inspection());
    }
    const CanvasRows changed = picture_.take(frame, sought);
    crtTables_.update(frame);
    if (pageFrame(static_cast<double>(frame.number), picture_.width(), picture_.height(), picture_.bytes(), changed.top,
                  changed.bottom, liveSound.data(), static_cast<int>(liveSound.size() / 2),
                  static_cast<int>(frame.width), static_cast<int>(frame.height), sought ? 1 : 0) != 0) {
      pageWait();
    }
    std::uint8_t keys[kKeyRoom];
    const int count = pageTakeKeys(keys, kKeyRoom);
    typed.insert(typed.end(), keys, keys + count);
    return true;
  }

  void holdFinalScreen(const Frame& frame, std::chrono::milliseconds /*hold*/) override {
    pageHold(static_cast<double>(frame.number));
  }

 private:
  unsigned sampleRate_;
  bool remakes_;
  Player* player_ = nullptr;
  PagePicture picture_;
  PageCrtTables crtTables_;
};

}  // namespace

}  // namespace velkor

// Plays the show once with the live sound at `sampleRate` Hz, through the
// emulator named (empty: the window's default), heard on the card named
// (empty: the AdLib) and with the keys of `keyScript` pressed as --keys
// presses them (may be empty): the settings of the page's query string.
// Returns the program's exit code, or 2 when a setting is bad (the reason
// goes to stderr).
extern "C" EMSCRIPTEN_KEEPALIVE int velkor_play(const char* emulatorName, const char* keyScript, int sampleRate,
                                                const char* cardName) {
  using namespace velkor;
  keptFrames().forgetAll();
  keptInspections().forgetAll();
  RunSettings run;
  SoundSettings sound;
  if (*emulatorName != '\0') {
    sound.emulator = oplEmulatorNamed(emulatorName);
    if (!sound.emulator) {
      std::string known;
      for (const OplEmulatorKind& kind : oplEmulators()) known += (known.empty() ? "" : ", ") + std::string(kind.name);
      std::fprintf(stderr, "velkor: opl: no emulator \"%s\" (%s)\n", emulatorName, known.c_str());
      return 2;
    }
  }
  if (*cardName != '\0') {
    const std::optional<SoundCard> card = soundCardNamed(cardName);
    if (!card) {
      std::string known;
      for (const SoundCardKind& kind : soundCards()) known += (known.empty() ? "" : ", ") + std::string(kind.name);
      std::fprintf(stderr, "velkor: card: no card \"%s\" (%s)\n", cardName, known.c_str());
      return 2;
    }
    sound.card = *card;
  }
  try {
    if (*keyScript != '\0') run.keys = parseKeyScript(keyScript);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "velkor: keys: %s\n", error.what());
    return 2;
  }
  try {
    // The page makes no files.
    ShowRun show(run, sound);
    PageFrontEnd page(static_cast<unsigned>(sampleRate));
    const struct Detached {
      ~Detached() { attachPagePlayer(nullptr); }
    } detached;
    return show.play(page).exitCode;
  } catch (const ShowError& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
}

// Makes the picture of frame `number`, which the page holds, again for the
// page as it is now (its size, or the CRT look's tables) and hands it over
// whole. Returns 0 where the frame is not kept.
extern "C" EMSCRIPTEN_KEEPALIVE int velkor_remake(double number) {
  using namespace velkor;
  const std::optional<Frame> frame = keptFrames().find(number);
  if (!frame) return 0;
  PagePicture picture;
  picture.take(*frame);
  PageCrtTables crtTables;
  crtTables.update(*frame);
  pageRemade(number, picture.width(), picture.height(), picture.bytes(), static_cast<int>(frame->width),
             static_cast<int>(frame->height));
  return 1;
}

// Paints the inspector of frame `number`, which the page holds, `height`
// pixels high, the scan line `hovered` named (none if negative), and hands
// it to the page. Returns 0 where the frame's record is not kept.
extern "C" EMSCRIPTEN_KEEPALIVE int velkor_inspector(double number, int height, int hovered) {
  using namespace velkor;
  const Inspection* inspection = keptInspections().find(number);
  if (inspection == nullptr || height <= 0) return 0;
  static std::vector<std::uint32_t> pixels;
  static CanvasPicture canvas;
  const int width = inspectorWidth(height);
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  paintInspector(*inspection, {pixels.data(), width, {width, height}},
                 hovered >= 0 ? std::optional<unsigned>(static_cast<unsigned>(hovered)) : std::nullopt);
  Frame picture;
  picture.number = inspection->frame;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.pixels = pixels;
  canvas.takeChanged(picture, {0, height});
  pageInspector(number, width, height, canvas.bytes());
  return 1;
}

// Splits the page's room, `width` x `height` pixels, between the picture and
// the inspector beside it, as the window does, and tells the page (pageSplit).
extern "C" EMSCRIPTEN_KEEPALIVE void velkor_inspector_split(int width, int height) {
  using namespace velkor;
  const InspectorSplit split = splitForInspector({width, height}, {kMonitorWidth, kMonitorHeight}, false);
  pageSplit(split.picture.x, split.picture.y, split.picture.width, split.picture.height, split.inspector.x,
            split.inspector.width);
}
