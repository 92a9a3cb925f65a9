// The DOS services the program calls: INT 21h 09h writes a text ended by "$"
// to the console through the BIOS teletype, and 4Ch ends the program with a
// return code. Whatever goes to the console is also passed to an optional
// listener, so a front end can echo it. File, memory and process services are
// not modelled.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkor {

class Console;

class ConsoleListener {
 public:
  virtual ~ConsoleListener() = default;
  virtual void consoleText(std::string_view text) = 0;
};

// Thrown when the program terminates; ends the machine's run.
struct ProgramExit {
  std::uint8_t returnCode = 0;
};

class Dos {
 public:
  explicit Dos(Console& console);

  void setListener(ConsoleListener* listener) { listener_ = listener; }

  // Writes up to the first "$" (not written), or all of `text` if it has none.
  void writeString(std::string_view text);
  [[noreturn]] void terminate(std::uint8_t returnCode);

 private:
  Console& console_;
  ConsoleListener* listener_ = nullptr;
};

}  // namespace velkor
