// The show in a browser page. The program runs straight through, as in every
// other front end; at the end of each frame the host hands the picture (as
// the canvas's RGBA bytes) and the frame's sound to the page's script and
// waits, through Asyncify, until the page wants the next frame. The page
// (Module.page, set by the script that loads this module) owns pacing,
// audio and keys; the same module runs under node for the exactness test,
// where the page is a harness that compares frames and writes.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/key_script.h"
#include "app/cli/sound_options.h"
#include "app/sound/opl_emulator.h"
#include "app/sound/opl_synth.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

// clang-format off
// The frame's picture and its sound (interleaved stereo) to the page; returns
// the next key byte once the page wants the next frame, or -1.
EM_ASYNC_JS(int, pageFrame, (double number, int width, int height, const std::uint8_t* rgba,
                             const std::int16_t* samples, int sampleFrames), {
  return await Module.page.frame(number, width, height, HEAPU8.subarray(rgba, rgba + width * height * 4),
                                 HEAP16.subarray(samples >> 1, (samples >> 1) + sampleFrames * 2));
});
EM_JS(void, pageConsole, (const char* text, int length), {
  Module.page.console(UTF8ToString(text, length));
});
EM_JS(void, pageOplWrite, (double time, int reg, int value), {
  if (Module.page.oplWrite) Module.page.oplWrite(time, reg, value);
});
// clang-format on

}  // namespace

namespace velkor {

namespace {

// The console text as the native program prints it: CR LF becomes a newline.
class PageConsole : public ConsoleListener {
 public:
  void consoleText(std::string_view text) override {
    std::string out;
    for (char c : text) {
      if (pendingReturn_ && c != '\n') out += '\r';
      pendingReturn_ = c == '\r';
      if (!pendingReturn_) out += c;
    }
    if (!out.empty()) pageConsole(out.data(), static_cast<int>(out.size()));
  }

 private:
  bool pendingReturn_ = false;
};

class PageWrites : public OplListener {
 public:
  void oplWrite(const OplWrite& write) override {
    pageOplWrite(static_cast<double>(write.time), write.reg, write.value);
  }
};

// Each finished frame as the canvas's bytes: R, G, B, opaque alpha.
void toRgba(const Frame& frame, std::vector<std::uint8_t>& rgba) {
  rgba.resize(frame.pixels.size() * 4);
  std::uint8_t* out = rgba.data();
  for (const std::uint32_t pixel : frame.pixels) {
    out[0] = static_cast<std::uint8_t>(pixel >> 16);
    out[1] = static_cast<std::uint8_t>(pixel >> 8);
    out[2] = static_cast<std::uint8_t>(pixel);
    out[3] = 0xFF;
    out += 4;
  }
}

class PageHost : public MachineHost {
 public:
  PageHost(OplSynth& synth) : synth_(synth) {}
  void attach(Machine& machine) { machine_ = &machine; }

  void frameDone(const Frame& frame) override {
    const DotTime now = machine_->clock().now();
    samples_.clear();
    synth_.renderUntil(now, samples_);
    toRgba(frame, rgba_);
    const int key = pageFrame(static_cast<double>(frame.number), static_cast<int>(frame.width),
                              static_cast<int>(frame.height), rgba_.data(), samples_.data(),
                              static_cast<int>(samples_.size() / 2));
    if (key >= 0) machine_->keyEvent(static_cast<std::uint8_t>(key));
  }

 private:
  OplSynth& synth_;
  Machine* machine_ = nullptr;
  std::vector<std::int16_t> samples_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace

}  // namespace velkor

// Plays the show once with the emulator named (empty: the window's default)
// and the scripted keys given (may be empty); returns the program's exit code, or 2 when the page
// asked for something that does not exist (the reason goes to stderr).
extern "C" EMSCRIPTEN_KEEPALIVE int velkor_play(const char* emulatorName, const char* keyScript, int sampleRate) {
  using namespace velkor;
  const std::optional<OplEmulator> emulator =
      *emulatorName == '\0' ? kDefaultLiveEmulator : oplEmulatorNamed(emulatorName);
  if (!emulator) {
    std::fprintf(stderr, "velkor: unknown emulator \"%s\"\n", emulatorName);
    return 2;
  }
  std::vector<ScriptedKey> keys;
  try {
    if (*keyScript != '\0') keys = parseKeyScript(keyScript);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "velkor: keys: %s\n", error.what());
    return 2;
  }
  OplSynth synth(*emulator, static_cast<unsigned>(sampleRate));
  PageHost host(synth);
  Machine machine(&host);
  host.attach(machine);
  machine.opl().addListener(&synth);
  PageWrites writes;
  machine.opl().addListener(&writes);
  PageConsole console;
  machine.dos().setListener(&console);
  for (const KeyEvent& event : keyEventsFor(keys)) machine.scheduleKeyEvent(event);
  MusicPlayer music(machine);
  try {
    runIntroSequence(machine, music);
  } catch (const ProgramExit& exit) {
    machine.finishFrame();
    return exit.returnCode;
  }
}
