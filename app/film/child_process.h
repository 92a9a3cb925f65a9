// A helper program run from an argument vector (never through a shell), in
// a process group of its own: the terminal's Ctrl+C reaches only velkor,
// which then ends the helper's input in order. The kernel ends the helper
// should velkor die first, and a run abandoned at once ends every helper's
// group. The child reads pipes written by us at descriptors 3, 4, ..., then
// finds the files handed to it; its standard input is /dev/null, and its
// standard output and error go to a private temporary file with no name (in
// TMPDIR, else /tmp), whose end is read back to explain a failure.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace velkor {

// The program is on no folder of PATH.
struct ProgramMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ChildProcess {
 public:
  static constexpr int kFirstPipeDescriptor = 3;

  // Throws std::runtime_error saying why the program cannot be started
  // (ProgramMissing when it is not installed).
  // `files` are open descriptors the child gets after its pipes.
  ChildProcess(const std::vector<std::string>& arguments, int pipeCount, const std::vector<int>& files = {});
  ~ChildProcess();  // a child still running is killed and waited for
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Our end of pipe `index` (non-blocking), or -1 once closed.
  int pipe(int index) const { return pipes_[static_cast<std::size_t>(index)]; }
  void closePipe(int index);
  // Ends the child and its group at once (SIGKILL); wait() then reports it.
  void kill();
  void closePipes();
  // Closes the pipes and waits for the child to end, once. Returns its exit
  // code, or 128 + the number of the signal that ended it.
  int wait();
  // Whether the child has ended, without waiting; wait() then reports how.
  bool hasEnded();
  // Whether the child has written anything to its standard output or error.
  bool hasSaidAnything() const;
  // The last line the child wrote, which for most tools says why they failed:
  // its last few hundred bytes at most, "..." before them where it was cut.
  std::string lastLine() const;

 private:
  void start(const std::vector<std::string>& arguments, int pipeCount, const std::vector<int>& files,
             std::vector<int>& readEnds);
  void reap(int status);

  pid_t pid_ = -1;
  int status_ = 0;
  int output_ = -1;
  int slot_ = -1;
  std::vector<int> pipes_;
};

// Kills the process group of every helper still running; safe in a signal
// handler.
void killAllChildren();

}  // namespace velkor
