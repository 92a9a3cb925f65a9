// Codes and dot rows in hexadecimal, as the importer writes them: upper
// case, padded with zeros ("9B", "00A2").
#pragma once

#include <sstream>
#include <string>

namespace velkor::font {

inline std::string hexCode(unsigned value, int digits) {
  std::ostringstream text;
  text << std::uppercase << std::hex;
  text.width(digits);
  text.fill('0');
  text << value;
  return text.str();
}

}  // namespace velkor::font
