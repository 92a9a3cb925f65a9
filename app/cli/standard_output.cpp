#include "app/cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/help_text.h"

namespace velkor {

namespace {

// errno 0: the stream had failed before, and why is no longer known.
void sayWriteError(int error) {
  if (error == 0) {
    std::fputs("velkor: write error\n", stderr);
  } else {
    std::fprintf(stderr, "velkor: write error: %s\n", std::strerror(error));
  }
}

}  // namespace

bool writeStandardOutput(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
      std::ferror(stdout) == 0) {
    return true;
  }
  sayWriteError(errno);
  return false;
}

int withStandardOutputWritten(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if ((flushed && std::ferror(stdout) == 0) || status != 0) return status;
  sayWriteError(flushed ? 0 : errno);
  return kExitFailure;
}

}  // namespace velkor
