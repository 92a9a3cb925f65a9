// The PC keyboard's set-1 scan codes, by the key on a US layout. A key sends
// its make code as it goes down and the make code plus kBreakBit as it comes
// up. The grey keys of the enhanced keyboard send kExtendedPrefix first and
// then the codes of their twins on the keypad (Home is keypad 7, the arrows
// keypad 8, 4, 6 and 2, right Ctrl is Ctrl); only the Windows keys have codes
// of their own.
#pragma once

#include <cstdint>

namespace velkor {

inline constexpr std::uint8_t kBreakBit = 0x80;
inline constexpr std::uint8_t kExtendedPrefix = 0xE0;

namespace set1 {

inline constexpr std::uint8_t kEscape = 0x01;
inline constexpr std::uint8_t kDigit1 = 0x02;
inline constexpr std::uint8_t kDigit2 = 0x03;
inline constexpr std::uint8_t kDigit3 = 0x04;
inline constexpr std::uint8_t kDigit4 = 0x05;
inline constexpr std::uint8_t kDigit5 = 0x06;
inline constexpr std::uint8_t kDigit6 = 0x07;
inline constexpr std::uint8_t kDigit7 = 0x08;
inline constexpr std::uint8_t kDigit8 = 0x09;
inline constexpr std::uint8_t kDigit9 = 0x0A;
inline constexpr std::uint8_t kDigit0 = 0x0B;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kEquals = 0x0D;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kQ = 0x10;
inline constexpr std::uint8_t kW = 0x11;
inline constexpr std::uint8_t kE = 0x12;
inline constexpr std::uint8_t kR = 0x13;
inline constexpr std::uint8_t kT = 0x14;
inline constexpr std::uint8_t kY = 0x15;
inline constexpr std::uint8_t kU = 0x16;
inline constexpr std::uint8_t kI = 0x17;
inline constexpr std::uint8_t kO = 0x18;
inline constexpr std::uint8_t kP = 0x19;
inline constexpr std::uint8_t kLeftBracket = 0x1A;
inline constexpr std::uint8_t kRightBracket = 0x1B;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kCtrl = 0x1D;
inline constexpr std::uint8_t kA = 0x1E;
inline constexpr std::uint8_t kS = 0x1F;
inline constexpr std::uint8_t kD = 0x20;
inline constexpr std::uint8_t kF = 0x21;
inline constexpr std::uint8_t kG = 0x22;
inline constexpr std::uint8_t kH = 0x23;
inline constexpr std::uint8_t kJ = 0x24;
inline constexpr std::uint8_t kK = 0x25;
inline constexpr std::uint8_t kL = 0x26;
inline constexpr std::uint8_t kSemicolon = 0x27;
inline constexpr std::uint8_t kApostrophe = 0x28;
inline constexpr std::uint8_t kGrave = 0x29;
inline constexpr std::uint8_t kLeftShift = 0x2A;
inline constexpr std::uint8_t kBackslash = 0x2B;
inline constexpr std::uint8_t kZ = 0x2C;
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kC = 0x2E;
inline constexpr std::uint8_t kV = 0x2F;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kN = 0x31;
inline constexpr std::uint8_t kM = 0x32;
inline constexpr std::uint8_t kComma = 0x33;
inline constexpr std::uint8_t kPeriod = 0x34;
inline constexpr std::uint8_t kSlash = 0x35;
inline constexpr std::uint8_t kRightShift = 0x36;
inline constexpr std::uint8_t kKeypadMultiply = 0x37;
inline constexpr std::uint8_t kAlt = 0x38;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kCapsLock = 0x3A;
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kNumLock = 0x45;
inline constexpr std::uint8_t kScrollLock = 0x46;
inline constexpr std::uint8_t kKeypad7 = 0x47;
inline constexpr std::uint8_t kKeypad8 = 0x48;
inline constexpr std::uint8_t kKeypad9 = 0x49;
inline constexpr std::uint8_t kKeypadMinus = 0x4A;
inline constexpr std::uint8_t kKeypad4 = 0x4B;
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kKeypad6 = 0x4D;
inline constexpr std::uint8_t kKeypadPlus = 0x4E;
inline constexpr std::uint8_t kKeypad1 = 0x4F;
inline constexpr std::uint8_t kKeypad2 = 0x50;
inline constexpr std::uint8_t kKeypad3 = 0x51;
inline constexpr std::uint8_t kKeypad0 = 0x52;
inline constexpr std::uint8_t kKeypadPeriod = 0x53;
inline constexpr std::uint8_t kExtraBackslash = 0x56;  // the key beside left Shift on 102-key boards
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;
// Grey only.
inline constexpr std::uint8_t kLeftWindows = 0x5B;
inline constexpr std::uint8_t kRightWindows = 0x5C;
inline constexpr std::uint8_t kMenu = 0x5D;

// The make code of digit key `n`, 0..9.
constexpr std::uint8_t digit(int n) { return n == 0 ? kDigit0 : static_cast<std::uint8_t>(kDigit1 + n - 1); }

}  // namespace set1
}  // namespace velkor
