// Echoes what the program writes through DOS to a host stream, with CR LF
// turned into the host's newline. A write the stream does not take throws
// std::runtime_error saying why.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/dos.h"

namespace velkor {

class ConsoleEcho : public ConsoleListener {
 public:
  explicit ConsoleEcho(std::FILE* stream) : stream_(stream) {}
  void consoleText(std::string_view text) override;

 private:
  std::FILE* stream_;
  bool pendingReturn_ = false;
};

}  // namespace velkor
