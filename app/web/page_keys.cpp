// Writes the page's key table (page_keys.js, which the page's script is put
// together with) from the program's one set-1 table: for every key a browser
// names by KeyboardEvent.code, the key the window sends for the same USB
// usage; and the player's keys among them, with the rows that list them.
// Built for node and run at build time.
//   node velkor-page-keys.js OUTPUT
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/front_end/player_keys.h"
#include "app/front_end/set1_keys.h"
#include "platform/set1_scan_codes.h"

namespace {

struct DomKey {
  int usage;  // on the USB keyboard page
  std::string_view code;
};

// KeyboardEvent.code as the UI Events code table names the keys of the USB
// keyboard page. The non-US # key (50) is named Backslash, as the key in its
// place on a US keyboard (49).
constexpr DomKey kDomKeys[] = {
    {4, "KeyA"},
    {5, "KeyB"},
    {6, "KeyC"},
    {7, "KeyD"},
    {8, "KeyE"},
    {9, "KeyF"},
    {10, "KeyG"},
    {11, "KeyH"},
    {12, "KeyI"},
    {13, "KeyJ"},
    {14, "KeyK"},
    {15, "KeyL"},
    {16, "KeyM"},
    {17, "KeyN"},
    {18, "KeyO"},
    {19, "KeyP"},
    {20, "KeyQ"},
    {21, "KeyR"},
    {22, "KeyS"},
    {23, "KeyT"},
    {24, "KeyU"},
    {25, "KeyV"},
    {26, "KeyW"},
    {27, "KeyX"},
    {28, "KeyY"},
    {29, "KeyZ"},
    {30, "Digit1"},
    {31, "Digit2"},
    {32, "Digit3"},
    {33, "Digit4"},
    {34, "Digit5"},
    {35, "Digit6"},
    {36, "Digit7"},
    {37, "Digit8"},
    {38, "Digit9"},
    {39, "Digit0"},
    {40, "Enter"},
    {41, "Escape"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "Minus"},
    {46, "Equal"},
    {47, "BracketLeft"},
    {48, "BracketRight"},
    {49, "Backslash"},
    {50, "Backslash"},
    {51, "Semicolon"},
    {52, "Quote"},
    {53, "Backquote"},
    {54, "Comma"},
    {55, "Period"},
    {56, "Slash"},
    {57, "CapsLock"},
    {58, "F1"},
    {59, "F2"},
    {60, "F3"},
    {61, "F4"},
    {62, "F5"},
    {63, "F6"},
    {64, "F7"},
    {65, "F8"},
    {66, "F9"},
    {67, "F10"},
    {68, "F11"},
    {69, "F12"},
    {70, "PrintScreen"},
    {71, "ScrollLock"},
    {72, "Pause"},
    {73, "Insert"},
    {74, "Home"},
    {75, "PageUp"},
    {76, "Delete"},
    {77, "End"},
    {78, "PageDown"},
    {79, "ArrowRight"},
    {80, "ArrowLeft"},
    {81, "ArrowDown"},
    {82, "ArrowUp"},
    {83, "NumLock"},
    {84, "NumpadDivide"},
    {85, "NumpadMultiply"},
    {86, "NumpadSubtract"},
    {87, "NumpadAdd"},
    {88, "NumpadEnter"},
    {89, "Numpad1"},
    {90, "Numpad2"},
    {91, "Numpad3"},
    {92, "Numpad4"},
    {93, "Numpad5"},
    {94, "Numpad6"},
    {95, "Numpad7"},
    {96, "Numpad8"},
    {97, "Numpad9"},
    {98, "Numpad0"},
    {99, "NumpadDecimal"},
    {100, "IntlBackslash"},
    {101, "ContextMenu"},
    {224, "ControlLeft"},
    {225, "ShiftLeft"},
    {226, "AltLeft"},
    {227, "MetaLeft"},
    {228, "ControlRight"},
    {229, "ShiftRight"},
    {230, "AltRight"},
    {231, "MetaRight"},
};

// `text` as a JavaScript string.
std::string quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string playerKeysText() {
  std::string text =
      "// The player's keys by KeyboardEvent.code: each one's USB usage, which the module's\n"
      "// player takes, and whether it steps a frame (which pauses); help lists them.\n"
      "const kPlayerKeys = Object.freeze({\n  keys: new Map([\n";
  std::set<std::string_view> written;
  for (const DomKey& key : kDomKeys) {
    if (!velkor::isPlayerKey(key.usage) || !written.insert(key.code).second) continue;
    text += "    [" + quoted(key.code) + ", { usage: " + std::to_string(key.usage) +
            ", stepsFrame: " + (velkor::stepsFrame(key.usage) ? "true" : "false") + " }],\n";
  }
  text += "  ]),\n  help: [\n";
  for (const velkor::PlayerKeyHelp& row : velkor::playerKeyHelp()) {
    text += "    [" + quoted(row.keys) + ", " + quoted(row.action) + "],\n";
  }
  return text + "  ],\n});\n";
}

std::string tableText() {
  std::string text =
      "// The PC keyboard's set-1 scan codes by KeyboardEvent.code, as the window sends them\n"
      "// for the same key (written at build time by app/web/page_keys.cpp). Each key is\n"
      "// its make code, sent after extendedPrefix where extended; a release adds breakBit.\n";
  char line[96];
  std::snprintf(line, sizeof line, "const kSet1 = Object.freeze({\n  breakBit: 0x%02x,\n  extendedPrefix: 0x%02x,\n",
                velkor::kBreakBit, velkor::kExtendedPrefix);
  text += line;
  text += "  keys: new Map([\n";
  std::set<std::string_view> written;
  for (const DomKey& key : kDomKeys) {
    const std::optional<velkor::Set1Key> set1 = velkor::set1KeyForUsage(key.usage);
    if (!set1 || !written.insert(key.code).second) continue;
    std::snprintf(line, sizeof line, "    [\"%.*s\", { extended: %s, make: 0x%02x }],\n",
                  static_cast<int>(key.code.size()), key.code.data(), set1->extended ? "true" : "false",
                  set1->makeCode);
    text += line;
  }
  text += "  ]),\n});\n";
  return text + playerKeysText();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor-page-keys OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  const std::string text = tableText();
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
