// What the tests share: scratch directories, processes started without a
// shell (the velkor binary above all), and reading files and the fields in
// them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace velkor::testing {

// A directory of one's own below the system's temporary directory, named
// after the running test and the process, removed with all it holds.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

// A VGM capture's chip writes at their 44,100 Hz samples, its length in
// samples and its loop offset.
struct VgmCapture {
  struct Write {
    std::uint64_t sample;
    int reg;
    int value;
  };
  std::vector<Write> writes;
  std::uint64_t length = 0;
  std::uint32_t loopOffset = 0;
};
// Reads it with the commands the capture writes; another is a failure.
VgmCapture readVgm(const std::filesystem::path& file);

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at);

using Environment = std::map<std::string, std::string>;

// Set in the environment of the in-process suite (ctest -L model), whose
// tests start no process: a Process made there is an error.
inline constexpr const char* kInProcessOnly = "VELKOR_TEST_IN_PROCESS_ONLY";

// A process started without a shell, arguments[0] being the program's path.
// It runs in `directory` (or here if empty) with `environment` over the
// variables this process has; its output goes to files of its own. A process
// still running when this is destroyed is killed.
class Process {
 public:
  explicit Process(const std::vector<std::string>& arguments, const std::filesystem::path& directory = {},
                   const Environment& environment = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void signal(int number) const;
  // The exit code, or 128 + the signal that ended it.
  int wait();
  std::string out() const { return readFile(output_ / "stdout"); }
  std::string err() const { return readFile(output_ / "stderr"); }

 private:
  TempDir output_;
  pid_t pid_ = -1;
};

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the velkor binary with `arguments` until it ends.
RunResult runVelkor(const std::vector<std::string>& arguments, const std::filesystem::path& directory = {},
                    const Environment& environment = {});

// One channel of a sound file as sox measures it (`sox FILE -n remix N trim
// FROM LENGTH stat`), in parts of full scale.
struct ChannelLevel {
  double rms = 0;
  double peak = 0;  // the larger of the highest and the lowest sample's size
};

// Each channel of the two of `sound` over `length` seconds from `from`; a
// failing sox fails the test.
std::vector<ChannelLevel> soxChannelLevels(const std::filesystem::path& sound, double from, double length);

// The tags of a file's container as ffprobe reads them, by lower-case name
// (Matroska's are upper case); a failing ffprobe fails the test.
std::map<std::string, std::string> ffprobeTags(const std::filesystem::path& file);

// Whether `tags` hold the song's title, artist and year as its files give them.
void expectSongCredits(const std::map<std::string, std::string>& tags);

}  // namespace velkor::testing
