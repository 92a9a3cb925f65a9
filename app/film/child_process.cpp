#include "app/film/child_process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/files/temporary_files.h"
#include "app/process_end/process_end.h"
#include "app/quoting/quoted.h"

extern char** environ;

namespace velkor {

namespace {

// Tells the parent, through the report pipe, why the helper could not
// start, and ends the child.
[[noreturn]] void failStart(int report, int error) {
  [[maybe_unused]] const ssize_t ignored = ::write(report, &error, sizeof error);
  ::_exit(127);
}

// Bigger pipes mean fewer wake-ups per frame; the kernel may grant less.
constexpr int kPipeBytes = 1 << 20;
// Pipes and files a child reads, at most.
constexpr int kMostSources = 8;

std::runtime_error systemFailure(const std::string& what, int error) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

// Helpers running, for a handler that ends them all.
constexpr std::size_t kChildSlots = 8;
std::array<std::atomic<pid_t>, kChildSlots> runningChildren{};
// A process ended at once kills them all, before their files are removed.
[[maybe_unused]] const bool killedWhenAbandoned = setEmergencyCleanup(EmergencyCleanup::KillHelpers, killAllChildren);

// What execve needs: `name` itself if it holds a slash, or else the first
// executable file of that name on PATH; empty if there is none.
std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

// Everything the child does between fork and exec: only calls that are
// safe in a child of a process with threads. Its descriptors 0, 1, 2, 3...
// are filled from wherever the parent's happen to be: each that sits among
// them is first lifted above them all, so that none is overwritten before
// it has been moved, and as few descriptors as may be are used.
[[noreturn]] void becomeChild(const char* program, char* const* argv, int output, const int* sources, int sourceCount,
                              int report, pid_t parent) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (::getppid() != parent) ::_exit(127);
  ::setpgid(0, 0);
  // Default handling of the signals velkor catches or ignores but SIGXFSZ,
  // so that a write past the file-size limit is an error the helper reports.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&runEndingSignals(), signal) == 1 || sigismember(&faultSignals(), signal) == 1 ||
        signal == SIGPIPE) {
      ::sigaction(signal, &defaults, nullptr);
    }
  }
  const int taken = ChildProcess::kFirstPipeDescriptor + sourceCount;
  const auto lift = [taken](int fd) { return fd < 0 || fd >= taken ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, taken); };
  int reportAbove = report;
  reportAbove = lift(report);
  if (reportAbove < 0) {
    reportAbove = report;
    failStart(reportAbove, errno);
  }
  int from[ChildProcess::kFirstPipeDescriptor + kMostSources];
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  from[STDIN_FILENO] = nothing == STDIN_FILENO ? nothing : lift(nothing);
  from[STDOUT_FILENO] = lift(output);
  from[STDERR_FILENO] = from[STDOUT_FILENO];
  for (int index = 0; index < sourceCount; ++index) {
    from[ChildProcess::kFirstPipeDescriptor + index] = lift(sources[index]);
  }
  for (int fd = 0; fd < taken; ++fd) {
    if (from[fd] < 0 || ::dup2(from[fd], fd) < 0) failStart(reportAbove, errno);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, environ);
  failStart(reportAbove, errno);
}

// The folder for temporaries outside any output's folder: TMPDIR, else /tmp.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file with no name, for what the child says: gone with its descriptor.
int openUnnamedTemporary() {
  const std::string folder = temporaryFolder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without unnamed files: a named one, unlinked at once.
    const RunSignalsHeld held;
    const std::string name = folder + "/" + newTemporaryName();
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) {
    throw systemFailure("cannot make a temporary file in " + shellQuoted(folder) + " for what a helper says", errno);
  }
  return fd;
}

// At most this much of the child's last line is relayed, its end.
constexpr std::size_t kLastLineBytes = 300;
constexpr std::string_view kCut = "...";

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, int pipeCount, const std::vector<int>& files) {
  if (pipeCount + static_cast<int>(files.size()) > kMostSources) throw std::logic_error("too many pipes and files");
  output_ = openUnnamedTemporary();
  std::vector<int> readEnds;
  try {
    start(arguments, pipeCount, files, readEnds);
  } catch (...) {
    for (int fd : readEnds) ::close(fd);
    closePipes();
    ::close(output_);
    throw;
  }
  for (int fd : readEnds) ::close(fd);
}

void ChildProcess::start(const std::vector<std::string>& arguments, int pipeCount, const std::vector<int>& files,
                         std::vector<int>& readEnds) {
  for (int index = 0; index < pipeCount; ++index) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw systemFailure("cannot make a pipe", errno);
    readEnds.push_back(ends[0]);
    pipes_.push_back(ends[1]);
    ::fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  }
  int sources[kMostSources];
  int sourceCount = 0;
  for (int fd : readEnds) sources[sourceCount++] = fd;
  for (int fd : files) sources[sourceCount++] = fd;
  const std::string program = findProgram(arguments[0]);
  if (program.empty()) throw ProgramMissing(arguments[0] + " is not installed (not found on PATH)");
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw systemFailure("cannot make a pipe", errno);
  for (std::size_t slot = 0; slot < kChildSlots && slot_ < 0; ++slot) {
    if (runningChildren[slot].load() == 0) slot_ = static_cast<int>(slot);
  }
  const pid_t parent = ::getpid();
  int forkError = 0;
  {
    // The child takes no signal until it has put back the default handling.
    const RunSignalsHeld held;
    pid_ = ::fork();
    if (pid_ == 0) becomeChild(program.c_str(), argv.data(), output_, sources, sourceCount, report[1], parent);
    forkError = errno;
  }
  ::close(report[1]);
  if (pid_ < 0) {
    ::close(report[0]);
    throw systemFailure("cannot start " + arguments[0], forkError);
  }
  // Also here, so that the group exists before anything signals it.
  ::setpgid(pid_, pid_);
  if (slot_ >= 0) runningChildren[static_cast<std::size_t>(slot_)].store(pid_);
  int execError = 0;
  ssize_t n;
  while ((n = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n > 0) {
    wait();
    throw systemFailure("cannot start " + arguments[0], execError);
  }
}

ChildProcess::~ChildProcess() {
  closePipes();
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reap(status);
  }
  if (output_ >= 0) ::close(output_);
}

void ChildProcess::kill() {
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

void ChildProcess::reap(int status) {
  if (slot_ >= 0) runningChildren[static_cast<std::size_t>(slot_)].store(0);
  slot_ = -1;
  pid_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::hasEnded() {
  if (pid_ < 0) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  reap(status);
  return true;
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
    if (errno != EINTR)
      throw std::runtime_error(std::string("cannot wait for a helper program: ") + std::strerror(errno));
  }
  reap(status);
  return status_;
}

bool ChildProcess::hasSaidAnything() const {
  struct stat status {};
  return ::fstat(output_, &status) == 0 && status.st_size > 0;
}

std::string ChildProcess::lastLine() const {
  // Only the end of what it said is read: past the line's own end, its
  // newlines, there is room for a line to be cut at most.
  struct stat status {};
  if (::fstat(output_, &status) != 0) return {};
  char tail[4 * kLastLineBytes];
  const off_t from = std::max<off_t>(0, status.st_size - static_cast<off_t>(sizeof tail));
  ssize_t n;
  while ((n = ::pread(output_, tail, sizeof tail, from)) < 0 && errno == EINTR) {
  }
  std::string_view text(tail, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const std::size_t newline = text.find_last_of("\r\n");
  bool cut = newline == std::string_view::npos && from > 0;
  if (newline != std::string_view::npos) text.remove_prefix(newline + 1);
  if (text.size() > kLastLineBytes) {
    text.remove_prefix(text.size() - kLastLineBytes);
    cut = true;
  }
  // Cut at a character, not inside one.
  while (cut && !text.empty() && (static_cast<unsigned char>(text.front()) & 0xC0) == 0x80) text.remove_prefix(1);
  return cut ? std::string(kCut) + std::string(text) : std::string(text);
}

void killAllChildren() {
  for (const std::atomic<pid_t>& child : runningChildren) {
    const pid_t pid = child.load();
    if (pid > 0) ::kill(-pid, SIGKILL);
  }
}

}  // namespace velkor
