#include "app/run/console_echo.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velkor {

void ConsoleEcho::consoleText(std::string_view text) {
  for (char c : text) {
    if (pendingReturn_ && c != '\n') std::fputc('\r', stream_);
    pendingReturn_ = c == '\r';
    if (!pendingReturn_) std::fputc(c, stream_);
  }
  // The transcript is what the run shows of the program: losing it fails
  // the run, as for any other output.
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    throw std::runtime_error(std::string("cannot write the transcript to standard output: ") + std::strerror(errno));
  }
}

}  // namespace velkor
