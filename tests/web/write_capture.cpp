// For the exactness test under node: the register writes the program makes
// at the AdLib ports during a scripted run, each with its time, handed to
// Module.page.oplWrite. The run has no front end and no sound; the page's
// own run (page_show.cpp) cannot be listened to at the ports.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "app/values/key_script.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

// clang-format off
EM_JS(void, pageOplWrite, (double time, int reg, int value), {
  Module.page.oplWrite(time, reg, value);
});
// clang-format on

class WriteCapture : public velkor::OplListener {
 public:
  void oplWrite(const velkor::OplWrite& write) override {
    pageOplWrite(static_cast<double>(write.time), write.reg, write.value);
  }
};

}  // namespace

// Runs the show with the keys of `keyScript` (as --keys) to the program's
// end; returns its exit code, or 2 for a bad script.
extern "C" EMSCRIPTEN_KEEPALIVE int velkor_capture_writes(const char* keyScript) {
  using namespace velkor;
  std::vector<ScriptedKey> keys;
  try {
    keys = parseKeyScript(keyScript);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 2;
  }
  Machine machine;
  WriteCapture capture;
  machine.opl().addListener(&capture);
  for (const KeyEvent& event : keyEventsFor(keys)) machine.scheduleKeyEvent(event);
  MusicPlayer music(machine);
  try {
    runIntroSequence(machine, music);
  } catch (const ProgramExit& exit) {
    machine.finishFrame();
    return exit.returnCode;
  }
}
