#include "app/window/sdl_keys.h"

#include <array>

#include "platform/set1_scan_codes.h"

namespace velkor {

namespace {

struct KeyMapping {
  SDL_Scancode scancode;
  Set1Key key;
};

constexpr Set1Key plain(std::uint8_t code) { return {false, code}; }
constexpr Set1Key grey(std::uint8_t code) { return {true, code}; }

constexpr std::array kMappings{
    KeyMapping{SDL_SCANCODE_ESCAPE, plain(set1::kEscape)},
    KeyMapping{SDL_SCANCODE_1, plain(set1::kDigit1)},
    KeyMapping{SDL_SCANCODE_2, plain(set1::kDigit2)},
    KeyMapping{SDL_SCANCODE_3, plain(set1::kDigit3)},
    KeyMapping{SDL_SCANCODE_4, plain(set1::kDigit4)},
    KeyMapping{SDL_SCANCODE_5, plain(set1::kDigit5)},
    KeyMapping{SDL_SCANCODE_6, plain(set1::kDigit6)},
    KeyMapping{SDL_SCANCODE_7, plain(set1::kDigit7)},
    KeyMapping{SDL_SCANCODE_8, plain(set1::kDigit8)},
    KeyMapping{SDL_SCANCODE_9, plain(set1::kDigit9)},
    KeyMapping{SDL_SCANCODE_0, plain(set1::kDigit0)},
    KeyMapping{SDL_SCANCODE_MINUS, plain(set1::kMinus)},
    KeyMapping{SDL_SCANCODE_EQUALS, plain(set1::kEquals)},
    KeyMapping{SDL_SCANCODE_BACKSPACE, plain(set1::kBackspace)},
    KeyMapping{SDL_SCANCODE_TAB, plain(set1::kTab)},
    KeyMapping{SDL_SCANCODE_Q, plain(set1::kQ)},
    KeyMapping{SDL_SCANCODE_W, plain(set1::kW)},
    KeyMapping{SDL_SCANCODE_E, plain(set1::kE)},
    KeyMapping{SDL_SCANCODE_R, plain(set1::kR)},
    KeyMapping{SDL_SCANCODE_T, plain(set1::kT)},
    KeyMapping{SDL_SCANCODE_Y, plain(set1::kY)},
    KeyMapping{SDL_SCANCODE_U, plain(set1::kU)},
    KeyMapping{SDL_SCANCODE_I, plain(set1::kI)},
    KeyMapping{SDL_SCANCODE_O, plain(set1::kO)},
    KeyMapping{SDL_SCANCODE_P, plain(set1::kP)},
    KeyMapping{SDL_SCANCODE_LEFTBRACKET, plain(set1::kLeftBracket)},
    KeyMapping{SDL_SCANCODE_RIGHTBRACKET, plain(set1::kRightBracket)},
    KeyMapping{SDL_SCANCODE_RETURN, plain(set1::kEnter)},
    KeyMapping{SDL_SCANCODE_LCTRL, plain(set1::kCtrl)},
    KeyMapping{SDL_SCANCODE_A, plain(set1::kA)},
    KeyMapping{SDL_SCANCODE_S, plain(set1::kS)},
    KeyMapping{SDL_SCANCODE_D, plain(set1::kD)},
    KeyMapping{SDL_SCANCODE_F, plain(set1::kF)},
    KeyMapping{SDL_SCANCODE_G, plain(set1::kG)},
    KeyMapping{SDL_SCANCODE_H, plain(set1::kH)},
    KeyMapping{SDL_SCANCODE_J, plain(set1::kJ)},
    KeyMapping{SDL_SCANCODE_K, plain(set1::kK)},
    KeyMapping{SDL_SCANCODE_L, plain(set1::kL)},
    KeyMapping{SDL_SCANCODE_SEMICOLON, plain(set1::kSemicolon)},
    KeyMapping{SDL_SCANCODE_APOSTROPHE, plain(set1::kApostrophe)},
    KeyMapping{SDL_SCANCODE_GRAVE, plain(set1::kGrave)},
    KeyMapping{SDL_SCANCODE_LSHIFT, plain(set1::kLeftShift)},
    KeyMapping{SDL_SCANCODE_BACKSLASH, plain(set1::kBackslash)},
    KeyMapping{SDL_SCANCODE_NONUSHASH, plain(set1::kBackslash)},
    KeyMapping{SDL_SCANCODE_Z, plain(set1::kZ)},
    KeyMapping{SDL_SCANCODE_X, plain(set1::kX)},
    KeyMapping{SDL_SCANCODE_C, plain(set1::kC)},
    KeyMapping{SDL_SCANCODE_V, plain(set1::kV)},
    KeyMapping{SDL_SCANCODE_B, plain(set1::kB)},
    KeyMapping{SDL_SCANCODE_N, plain(set1::kN)},
    KeyMapping{SDL_SCANCODE_M, plain(set1::kM)},
    KeyMapping{SDL_SCANCODE_COMMA, plain(set1::kComma)},
    KeyMapping{SDL_SCANCODE_PERIOD, plain(set1::kPeriod)},
    KeyMapping{SDL_SCANCODE_SLASH, plain(set1::kSlash)},
    KeyMapping{SDL_SCANCODE_RSHIFT, plain(set1::kRightShift)},
    KeyMapping{SDL_SCANCODE_KP_MULTIPLY, plain(set1::kKeypadMultiply)},
    KeyMapping{SDL_SCANCODE_LALT, plain(set1::kAlt)},
    KeyMapping{SDL_SCANCODE_SPACE, plain(set1::kSpace)},
    KeyMapping{SDL_SCANCODE_CAPSLOCK, plain(set1::kCapsLock)},
    KeyMapping{SDL_SCANCODE_F1, plain(set1::kF1)},
    KeyMapping{SDL_SCANCODE_F2, plain(set1::kF2)},
    KeyMapping{SDL_SCANCODE_F3, plain(set1::kF3)},
    KeyMapping{SDL_SCANCODE_F4, plain(set1::kF4)},
    KeyMapping{SDL_SCANCODE_F5, plain(set1::kF5)},
    KeyMapping{SDL_SCANCODE_F6, plain(set1::kF6)},
    KeyMapping{SDL_SCANCODE_F7, plain(set1::kF7)},
    KeyMapping{SDL_SCANCODE_F8, plain(set1::kF8)},
    KeyMapping{SDL_SCANCODE_F9, plain(set1::kF9)},
    KeyMapping{SDL_SCANCODE_F10, plain(set1::kF10)},
    KeyMapping{SDL_SCANCODE_NUMLOCKCLEAR, plain(set1::kNumLock)},
    KeyMapping{SDL_SCANCODE_SCROLLLOCK, plain(set1::kScrollLock)},
    KeyMapping{SDL_SCANCODE_KP_7, plain(set1::kKeypad7)},
    KeyMapping{SDL_SCANCODE_KP_8, plain(set1::kKeypad8)},
    KeyMapping{SDL_SCANCODE_KP_9, plain(set1::kKeypad9)},
    KeyMapping{SDL_SCANCODE_KP_MINUS, plain(set1::kKeypadMinus)},
    KeyMapping{SDL_SCANCODE_KP_4, plain(set1::kKeypad4)},
    KeyMapping{SDL_SCANCODE_KP_5, plain(set1::kKeypad5)},
    KeyMapping{SDL_SCANCODE_KP_6, plain(set1::kKeypad6)},
    KeyMapping{SDL_SCANCODE_KP_PLUS, plain(set1::kKeypadPlus)},
    KeyMapping{SDL_SCANCODE_KP_1, plain(set1::kKeypad1)},
    KeyMapping{SDL_SCANCODE_KP_2, plain(set1::kKeypad2)},
    KeyMapping{SDL_SCANCODE_KP_3, plain(set1::kKeypad3)},
    KeyMapping{SDL_SCANCODE_KP_0, plain(set1::kKeypad0)},
    KeyMapping{SDL_SCANCODE_KP_PERIOD, plain(set1::kKeypadPeriod)},
    KeyMapping{SDL_SCANCODE_NONUSBACKSLASH, plain(set1::kExtraBackslash)},
    KeyMapping{SDL_SCANCODE_F11, plain(set1::kF11)},
    KeyMapping{SDL_SCANCODE_F12, plain(set1::kF12)},
    KeyMapping{SDL_SCANCODE_KP_ENTER, grey(set1::kEnter)},
    KeyMapping{SDL_SCANCODE_RCTRL, grey(set1::kCtrl)},
    KeyMapping{SDL_SCANCODE_KP_DIVIDE, grey(set1::kSlash)},
    KeyMapping{SDL_SCANCODE_RALT, grey(set1::kAlt)},
    KeyMapping{SDL_SCANCODE_HOME, grey(set1::kKeypad7)},
    KeyMapping{SDL_SCANCODE_UP, grey(set1::kKeypad8)},
    KeyMapping{SDL_SCANCODE_PAGEUP, grey(set1::kKeypad9)},
    KeyMapping{SDL_SCANCODE_LEFT, grey(set1::kKeypad4)},
    KeyMapping{SDL_SCANCODE_RIGHT, grey(set1::kKeypad6)},
    KeyMapping{SDL_SCANCODE_END, grey(set1::kKeypad1)},
    KeyMapping{SDL_SCANCODE_DOWN, grey(set1::kKeypad2)},
    KeyMapping{SDL_SCANCODE_PAGEDOWN, grey(set1::kKeypad3)},
    KeyMapping{SDL_SCANCODE_INSERT, grey(set1::kKeypad0)},
    KeyMapping{SDL_SCANCODE_DELETE, grey(set1::kKeypadPeriod)},
    KeyMapping{SDL_SCANCODE_LGUI, grey(set1::kLeftWindows)},
    KeyMapping{SDL_SCANCODE_RGUI, grey(set1::kRightWindows)},
    KeyMapping{SDL_SCANCODE_APPLICATION, grey(set1::kMenu)},
};

}  // namespace

std::optional<Set1Key> set1KeyFor(SDL_Scancode scancode) {
  for (const KeyMapping& mapping : kMappings) {
    if (mapping.scancode == scancode) return mapping.key;
  }
  return std::nullopt;
}

void appendSet1Bytes(Set1Key key, bool released, std::vector<std::uint8_t>& out) {
  if (key.extended) out.push_back(kExtendedPrefix);
  out.push_back(released ? static_cast<std::uint8_t>(key.makeCode | kBreakBit) : key.makeCode);
}

}  // namespace velkor
