#include "app/run/console_echo.h"

namespace velkor {

void ConsoleEcho::consoleText(std::string_view text) {
  for (char c : text) {
    if (pendingReturn_ && c != '\n') std::fputc('\r', stream_);
    pendingReturn_ = c == '\r';
    if (!pendingReturn_) std::fputc(c, stream_);
  }
  std::fflush(stream_);
}

}  // namespace velkor
