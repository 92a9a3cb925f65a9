/*
 * Text reaches the console character by character, then the listener, if any, in one piece.
 */
#include "platform/dos.h"

#include "platform/console.h"

namespace velkor {

Dos::Dos(Console& console) : console_(console) {}

void Dos::writeString(std::string_view text) {
  // Without a "$" find returns npos, and substr then keeps everything.
  text = text.substr(0, text.find('$'));
  for (char c : text) console_.teletype(static_cast<std::uint8_t>(c));
  if (listener_ != nullptr) listener_->consoleText(text);
}

void Dos::terminate(std::uint8_t returnCode) { throw ProgramExit{returnCode}; }

}  // namespace velkor
