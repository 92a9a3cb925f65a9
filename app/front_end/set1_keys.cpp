#include "app/front_end/set1_keys.h"

#include <array>

#include "platform/set1_scan_codes.h"

namespace velkor {

namespace {

struct KeyMapping {
  std::uint16_t usage;
  Set1Key key;
};

constexpr Set1Key plain(std::uint8_t code) { return {false, code}; }
constexpr Set1Key grey(std::uint8_t code) { return {true, code}; }

constexpr std::array kMappings{
    KeyMapping{41, plain(set1::kEscape)},
    KeyMapping{30, plain(set1::kDigit1)},
    KeyMapping{31, plain(set1::kDigit2)},
    KeyMapping{32, plain(set1::kDigit3)},
    KeyMapping{33, plain(set1::kDigit4)},
    KeyMapping{34, plain(set1::kDigit5)},
    KeyMapping{35, plain(set1::kDigit6)},
    KeyMapping{36, plain(set1::kDigit7)},
    KeyMapping{37, plain(set1::kDigit8)},
    KeyMapping{38, plain(set1::kDigit9)},
    KeyMapping{39, plain(set1::kDigit0)},
    KeyMapping{45, plain(set1::kMinus)},
    KeyMapping{46, plain(set1::kEquals)},
    KeyMapping{42, plain(set1::kBackspace)},
    KeyMapping{43, plain(set1::kTab)},
    KeyMapping{20, plain(set1::kQ)},
    KeyMapping{26, plain(set1::kW)},
    KeyMapping{8, plain(set1::kE)},
    KeyMapping{21, plain(set1::kR)},
    KeyMapping{23, plain(set1::kT)},
    KeyMapping{28, plain(set1::kY)},
    KeyMapping{24, plain(set1::kU)},
    KeyMapping{12, plain(set1::kI)},
    KeyMapping{18, plain(set1::kO)},
    KeyMapping{19, plain(set1::kP)},
    KeyMapping{47, plain(set1::kLeftBracket)},
    KeyMapping{48, plain(set1::kRightBracket)},
    KeyMapping{40, plain(set1::kEnter)},
    KeyMapping{224, plain(set1::kCtrl)},
    KeyMapping{4, plain(set1::kA)},
    KeyMapping{22, plain(set1::kS)},
    KeyMapping{7, plain(set1::kD)},
    KeyMapping{9, plain(set1::kF)},
    KeyMapping{10, plain(set1::kG)},
    KeyMapping{11, plain(set1::kH)},
    KeyMapping{13, plain(set1::kJ)},
    KeyMapping{14, plain(set1::kK)},
    KeyMapping{15, plain(set1::kL)},
    KeyMapping{51, plain(set1::kSemicolon)},
    KeyMapping{52, plain(set1::kApostrophe)},
    KeyMapping{53, plain(set1::kGrave)},
    KeyMapping{225, plain(set1::kLeftShift)},
    KeyMapping{49, plain(set1::kBackslash)},
    KeyMapping{50, plain(set1::kBackslash)},
    KeyMapping{29, plain(set1::kZ)},
    KeyMapping{27, plain(set1::kX)},
    KeyMapping{6, plain(set1::kC)},
    KeyMapping{25, plain(set1::kV)},
    KeyMapping{5, plain(set1::kB)},
    KeyMapping{17, plain(set1::kN)},
    KeyMapping{16, plain(set1::kM)},
    KeyMapping{54, plain(set1::kComma)},
    KeyMapping{55, plain(set1::kPeriod)},
    KeyMapping{56, plain(set1::kSlash)},
    KeyMapping{229, plain(set1::kRightShift)},
    KeyMapping{85, plain(set1::kKeypadMultiply)},
    KeyMapping{226, plain(set1::kAlt)},
    KeyMapping{44, plain(set1::kSpace)},
    KeyMapping{57, plain(set1::kCapsLock)},
    KeyMapping{58, plain(set1::kF1)},
    KeyMapping{59, plain(set1::kF2)},
    KeyMapping{60, plain(set1::kF3)},
    KeyMapping{61, plain(set1::kF4)},
    KeyMapping{62, plain(set1::kF5)},
    KeyMapping{63, plain(set1::kF6)},
    KeyMapping{64, plain(set1::kF7)},
    KeyMapping{65, plain(set1::kF8)},
    KeyMapping{66, plain(set1::kF9)},
    KeyMapping{67, plain(set1::kF10)},
    KeyMapping{83, plain(set1::kNumLock)},
    KeyMapping{71, plain(set1::kScrollLock)},
    KeyMapping{95, plain(set1::kKeypad7)},
    KeyMapping{96, plain(set1::kKeypad8)},
    KeyMapping{97, plain(set1::kKeypad9)},
    KeyMapping{86, plain(set1::kKeypadMinus)},
    KeyMapping{92, plain(set1::kKeypad4)},
    KeyMapping{93, plain(set1::kKeypad5)},
    KeyMapping{94, plain(set1::kKeypad6)},
    KeyMapping{87, plain(set1::kKeypadPlus)},
    KeyMapping{89, plain(set1::kKeypad1)},
    KeyMapping{90, plain(set1::kKeypad2)},
    KeyMapping{91, plain(set1::kKeypad3)},
    KeyMapping{98, plain(set1::kKeypad0)},
    KeyMapping{99, plain(set1::kKeypadPeriod)},
    KeyMapping{100, plain(set1::kExtraBackslash)},
    KeyMapping{68, plain(set1::kF11)},
    KeyMapping{69, plain(set1::kF12)},
    KeyMapping{88, grey(set1::kEnter)},
    KeyMapping{228, grey(set1::kCtrl)},
    KeyMapping{84, grey(set1::kSlash)},
    KeyMapping{230, grey(set1::kAlt)},
    KeyMapping{74, grey(set1::kKeypad7)},
    KeyMapping{82, grey(set1::kKeypad8)},
    KeyMapping{75, grey(set1::kKeypad9)},
    KeyMapping{80, grey(set1::kKeypad4)},
    KeyMapping{79, grey(set1::kKeypad6)},
    KeyMapping{77, grey(set1::kKeypad1)},
    KeyMapping{81, grey(set1::kKeypad2)},
    KeyMapping{78, grey(set1::kKeypad3)},
    KeyMapping{73, grey(set1::kKeypad0)},
    KeyMapping{76, grey(set1::kKeypadPeriod)},
    KeyMapping{227, grey(set1::kLeftWindows)},
    KeyMapping{231, grey(set1::kRightWindows)},
    KeyMapping{101, grey(set1::kMenu)},
};

}  // namespace

std::optional<Set1Key> set1KeyForUsage(int usage) {
  for (const KeyMapping& mapping : kMappings) {
    if (mapping.usage == usage) return mapping.key;
  }
  return std::nullopt;
}

void appendSet1Bytes(Set1Key key, bool released, std::vector<std::uint8_t>& out) {
  if (key.extended) out.push_back(kExtendedPrefix);
  out.push_back(released ? static_cast<std::uint8_t>(key.makeCode | kBreakBit) : key.makeCode);
}

}  // namespace velkor
