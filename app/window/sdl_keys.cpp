#include "app/window/sdl_keys.h"

#include <array>

#include "platform/keyboard_controller.h"

namespace velkor {

namespace {

struct KeyMapping {
  SDL_Scancode scancode;
  Set1Key key;
};

constexpr Set1Key plain(std::uint8_t code) { return {false, code}; }
constexpr Set1Key grey(std::uint8_t code) { return {true, code}; }

constexpr std::array kMappings{
    KeyMapping{SDL_SCANCODE_ESCAPE, plain(0x01)},
    KeyMapping{SDL_SCANCODE_1, plain(0x02)},
    KeyMapping{SDL_SCANCODE_2, plain(0x03)},
    KeyMapping{SDL_SCANCODE_3, plain(0x04)},
    KeyMapping{SDL_SCANCODE_4, plain(0x05)},
    KeyMapping{SDL_SCANCODE_5, plain(0x06)},
    KeyMapping{SDL_SCANCODE_6, plain(0x07)},
    KeyMapping{SDL_SCANCODE_7, plain(0x08)},
    KeyMapping{SDL_SCANCODE_8, plain(0x09)},
    KeyMapping{SDL_SCANCODE_9, plain(0x0A)},
    KeyMapping{SDL_SCANCODE_0, plain(0x0B)},
    KeyMapping{SDL_SCANCODE_MINUS, plain(0x0C)},
    KeyMapping{SDL_SCANCODE_EQUALS, plain(0x0D)},
    KeyMapping{SDL_SCANCODE_BACKSPACE, plain(0x0E)},
    KeyMapping{SDL_SCANCODE_TAB, plain(0x0F)},
    KeyMapping{SDL_SCANCODE_Q, plain(0x10)},
    KeyMapping{SDL_SCANCODE_W, plain(0x11)},
    KeyMapping{SDL_SCANCODE_E, plain(0x12)},
    KeyMapping{SDL_SCANCODE_R, plain(0x13)},
    KeyMapping{SDL_SCANCODE_T, plain(0x14)},
    KeyMapping{SDL_SCANCODE_Y, plain(0x15)},
    KeyMapping{SDL_SCANCODE_U, plain(0x16)},
    KeyMapping{SDL_SCANCODE_I, plain(0x17)},
    KeyMapping{SDL_SCANCODE_O, plain(0x18)},
    KeyMapping{SDL_SCANCODE_P, plain(0x19)},
    KeyMapping{SDL_SCANCODE_LEFTBRACKET, plain(0x1A)},
    KeyMapping{SDL_SCANCODE_RIGHTBRACKET, plain(0x1B)},
    KeyMapping{SDL_SCANCODE_RETURN, plain(0x1C)},
    KeyMapping{SDL_SCANCODE_LCTRL, plain(0x1D)},
    KeyMapping{SDL_SCANCODE_A, plain(0x1E)},
    KeyMapping{SDL_SCANCODE_S, plain(0x1F)},
    KeyMapping{SDL_SCANCODE_D, plain(0x20)},
    KeyMapping{SDL_SCANCODE_F, plain(0x21)},
    KeyMapping{SDL_SCANCODE_G, plain(0x22)},
    KeyMapping{SDL_SCANCODE_H, plain(0x23)},
    KeyMapping{SDL_SCANCODE_J, plain(0x24)},
    KeyMapping{SDL_SCANCODE_K, plain(0x25)},
    KeyMapping{SDL_SCANCODE_L, plain(0x26)},
    KeyMapping{SDL_SCANCODE_SEMICOLON, plain(0x27)},
    KeyMapping{SDL_SCANCODE_APOSTROPHE, plain(0x28)},
    KeyMapping{SDL_SCANCODE_GRAVE, plain(0x29)},
    KeyMapping{SDL_SCANCODE_LSHIFT, plain(0x2A)},
    KeyMapping{SDL_SCANCODE_BACKSLASH, plain(0x2B)},
    KeyMapping{SDL_SCANCODE_NONUSHASH, plain(0x2B)},
    KeyMapping{SDL_SCANCODE_Z, plain(0x2C)},
    KeyMapping{SDL_SCANCODE_X, plain(0x2D)},
    KeyMapping{SDL_SCANCODE_C, plain(0x2E)},
    KeyMapping{SDL_SCANCODE_V, plain(0x2F)},
    KeyMapping{SDL_SCANCODE_B, plain(0x30)},
    KeyMapping{SDL_SCANCODE_N, plain(0x31)},
    KeyMapping{SDL_SCANCODE_M, plain(0x32)},
    KeyMapping{SDL_SCANCODE_COMMA, plain(0x33)},
    KeyMapping{SDL_SCANCODE_PERIOD, plain(0x34)},
    KeyMapping{SDL_SCANCODE_SLASH, plain(0x35)},
    KeyMapping{SDL_SCANCODE_RSHIFT, plain(0x36)},
    KeyMapping{SDL_SCANCODE_KP_MULTIPLY, plain(0x37)},
    KeyMapping{SDL_SCANCODE_LALT, plain(0x38)},
    KeyMapping{SDL_SCANCODE_SPACE, plain(0x39)},
    KeyMapping{SDL_SCANCODE_CAPSLOCK, plain(0x3A)},
    KeyMapping{SDL_SCANCODE_F1, plain(0x3B)},
    KeyMapping{SDL_SCANCODE_F2, plain(0x3C)},
    KeyMapping{SDL_SCANCODE_F3, plain(0x3D)},
    KeyMapping{SDL_SCANCODE_F4, plain(0x3E)},
    KeyMapping{SDL_SCANCODE_F5, plain(0x3F)},
    KeyMapping{SDL_SCANCODE_F6, plain(0x40)},
    KeyMapping{SDL_SCANCODE_F7, plain(0x41)},
    KeyMapping{SDL_SCANCODE_F8, plain(0x42)},
    KeyMapping{SDL_SCANCODE_F9, plain(0x43)},
    KeyMapping{SDL_SCANCODE_F10, plain(0x44)},
    KeyMapping{SDL_SCANCODE_NUMLOCKCLEAR, plain(0x45)},
    KeyMapping{SDL_SCANCODE_SCROLLLOCK, plain(0x46)},
    KeyMapping{SDL_SCANCODE_KP_7, plain(0x47)},
    KeyMapping{SDL_SCANCODE_KP_8, plain(0x48)},
    KeyMapping{SDL_SCANCODE_KP_9, plain(0x49)},
    KeyMapping{SDL_SCANCODE_KP_MINUS, plain(0x4A)},
    KeyMapping{SDL_SCANCODE_KP_4, plain(0x4B)},
    KeyMapping{SDL_SCANCODE_KP_5, plain(0x4C)},
    KeyMapping{SDL_SCANCODE_KP_6, plain(0x4D)},
    KeyMapping{SDL_SCANCODE_KP_PLUS, plain(0x4E)},
    KeyMapping{SDL_SCANCODE_KP_1, plain(0x4F)},
    KeyMapping{SDL_SCANCODE_KP_2, plain(0x50)},
    KeyMapping{SDL_SCANCODE_KP_3, plain(0x51)},
    KeyMapping{SDL_SCANCODE_KP_0, plain(0x52)},
    KeyMapping{SDL_SCANCODE_KP_PERIOD, plain(0x53)},
    KeyMapping{SDL_SCANCODE_NONUSBACKSLASH, plain(0x56)},
    KeyMapping{SDL_SCANCODE_F11, plain(0x57)},
    KeyMapping{SDL_SCANCODE_F12, plain(0x58)},
    KeyMapping{SDL_SCANCODE_KP_ENTER, grey(0x1C)},
    KeyMapping{SDL_SCANCODE_RCTRL, grey(0x1D)},
    KeyMapping{SDL_SCANCODE_KP_DIVIDE, grey(0x35)},
    KeyMapping{SDL_SCANCODE_RALT, grey(0x38)},
    KeyMapping{SDL_SCANCODE_HOME, grey(0x47)},
    KeyMapping{SDL_SCANCODE_UP, grey(0x48)},
    KeyMapping{SDL_SCANCODE_PAGEUP, grey(0x49)},
    KeyMapping{SDL_SCANCODE_LEFT, grey(0x4B)},
    KeyMapping{SDL_SCANCODE_RIGHT, grey(0x4D)},
    KeyMapping{SDL_SCANCODE_END, grey(0x4F)},
    KeyMapping{SDL_SCANCODE_DOWN, grey(0x50)},
    KeyMapping{SDL_SCANCODE_PAGEDOWN, grey(0x51)},
    KeyMapping{SDL_SCANCODE_INSERT, grey(0x52)},
    KeyMapping{SDL_SCANCODE_DELETE, grey(0x53)},
    KeyMapping{SDL_SCANCODE_LGUI, grey(0x5B)},
    KeyMapping{SDL_SCANCODE_RGUI, grey(0x5C)},
    KeyMapping{SDL_SCANCODE_APPLICATION, grey(0x5D)},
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
