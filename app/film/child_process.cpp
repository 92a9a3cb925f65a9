#include "app/film/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velkor {

namespace {

// Descriptors at or above this cannot clash with the child's own 0..2 and
// 3 + index when they are moved into place.
constexpr int kHighDescriptor = 64;
// Bigger pipes mean fewer wake-ups per frame; the kernel may grant less.
constexpr int kPipeBytes = 1 << 20;

int moveHigh(int fd) {
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kHighDescriptor);
  const int error = errno;
  ::close(fd);
  if (high < 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(error));
  return high;
}

// Owns the spawn attributes and file actions until the child is started.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // Its own process group; default handling of the signals velkor catches
    // or ignores; nothing blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, int pipeCount) {
  std::FILE* output = std::tmpfile();
  if (output == nullptr) throw std::runtime_error(std::string("cannot make a temporary file: ") + std::strerror(errno));
  output_ = ::fcntl(::fileno(output), F_DUPFD_CLOEXEC, kHighDescriptor);
  std::fclose(output);
  if (output_ < 0) throw std::runtime_error(std::string("cannot make a temporary file: ") + std::strerror(errno));
  std::vector<int> readEnds;
  try {
    start(arguments, pipeCount, readEnds);
  } catch (...) {
    for (int fd : readEnds) ::close(fd);
    closePipes();
    ::close(output_);
    throw;
  }
  for (int fd : readEnds) ::close(fd);
}

void ChildProcess::start(const std::vector<std::string>& arguments, int pipeCount, std::vector<int>& readEnds) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(setup.actions(), output_, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(setup.actions(), output_, STDERR_FILENO);
  for (int index = 0; index < pipeCount; ++index) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    readEnds.push_back(moveHigh(ends[0]));
    pipes_.push_back(moveHigh(ends[1]));
    ::fcntl(pipes_.back(), F_SETPIPE_SZ, kPipeBytes);
    ::fcntl(pipes_.back(), F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_adddup2(setup.actions(), readEnds.back(), kFirstPipeDescriptor + index);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int error = posix_spawnp(&pid_, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error(error == ENOENT ? arguments[0] + " is not installed (not found on PATH)"
                                             : "cannot start " + arguments[0] + ": " + std::strerror(error));
  }
}

ChildProcess::~ChildProcess() {
  closePipes();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (output_ >= 0) ::close(output_);
}

void ChildProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void ChildProcess::closePipe(int index) {
  int& fd = pipes_[static_cast<std::size_t>(index)];
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void ChildProcess::closePipes() {
  for (int& fd : pipes_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int ChildProcess::wait() {
  closePipes();
  if (pid_ < 0) return status_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("cannot wait for a helper program: ") + std::strerror(errno));
  }
  pid_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

bool ChildProcess::hasSaidAnything() const {
  struct stat status {};
  return ::fstat(output_, &status) == 0 && status.st_size > 0;
}

std::string ChildProcess::lastLine() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(output_, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t newline = text.find_last_of("\r\n");
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace velkor
