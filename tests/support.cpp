#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace velkor::testing {

namespace fs = std::filesystem;

namespace {

std::string currentTestName() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return "outside-tests";
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

}  // namespace

TempDir::TempDir() {
  static int made = 0;
  path_ = fs::temp_directory_path() /
          ("velkor-" + currentTestName() + "-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

namespace {

// The `count` bytes at `at`, or std::out_of_range if the file is shorter.
std::span<const std::uint8_t> field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
  if (at > bytes.size() || bytes.size() - at < count) throw std::out_of_range("a field past the end of the bytes");
  return bytes.subspan(at, count);
}

}  // namespace

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  const auto b = field(bytes, at, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  const auto b = field(bytes, at, 4);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  const auto b = field(bytes, at, 4);
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

Process::Process(const std::vector<std::string>& arguments, const fs::path& directory, const Environment& environment) {
  if (std::getenv(kInProcessOnly) != nullptr) {
    throw std::logic_error("a test of the in-process suite starts " + arguments.at(0) +
                           ": name its suite in tests/CMakeLists.txt's process suites");
  }
  const fs::path out = output_ / "stdout";
  const fs::path err = output_ / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!environment.contains(text.substr(0, text.find('=')))) variables.push_back(text);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + arguments[0]);
  }
}

Process::~Process() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

void Process::signal(int number) const { ::kill(pid_, number); }

int Process::wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult runVelkor(const std::vector<std::string>& arguments, const fs::path& directory,
                    const Environment& environment) {
  std::vector<std::string> argv{VELKOR_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Process process(argv, directory, environment);
  const int code = process.wait();
  return {code, process.out(), process.err()};
}

namespace {

// The number after `label` in sox's "stat" report.
double soxFigure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "sox reports no " << label << ":\n" << report;
    return 0;
  }
  return std::stod(report.substr(at + label.size()));
}

}  // namespace

std::vector<ChannelLevel> soxChannelLevels(const fs::path& sound, double from, double length) {
  constexpr int kChannels = 2;
  std::vector<ChannelLevel> levels;
  for (int channel = 1; channel <= kChannels; ++channel) {
    Process sox({"/usr/bin/sox", sound.string(), "-n", "remix", std::to_string(channel), "trim", std::to_string(from),
                 std::to_string(length), "stat"});
    EXPECT_EQ(sox.wait(), 0) << sox.err();
    const std::string report = sox.err();
    levels.push_back(
        {soxFigure(report, "RMS     amplitude:"), std::max(std::abs(soxFigure(report, "Maximum amplitude:")),
                                                           std::abs(soxFigure(report, "Minimum amplitude:")))});
  }
  return levels;
}

std::map<std::string, std::string> ffprobeTags(const fs::path& file) {
  Process ffprobe({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                   "default=noprint_wrappers=1", file.string()});
  EXPECT_EQ(ffprobe.wait(), 0) << ffprobe.err();
  std::map<std::string, std::string> tags;
  std::istringstream lines(ffprobe.out());
  const std::string prefix = "TAG:";
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (line.rfind(prefix, 0) != 0 || equals == std::string::npos) continue;
    std::string name = line.substr(prefix.size(), equals - prefix.size());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    tags[name] = line.substr(equals + 1);
  }
  return tags;
}

void expectSongCredits(const std::map<std::string, std::string>& tags) {
  const std::pair<std::string, std::string> expected[] = {{"title", "velkor'98"},
                                                          {"artist", "glimmex+kib/pluvanics"},
                                                          {"date", "1998"},
                                                          {"album", "velkor - quality at its best"}};
  for (const auto& [name, value] : expected) {
    const auto found = tags.find(name);
    EXPECT_TRUE(found != tags.end() && found->second == value)
        << name << " is " << (found == tags.end() ? "missing" : "\"" + found->second + "\"");
  }
}

VgmCapture readVgm(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  VgmCapture capture;
  capture.length = le32(bytes, 0x18);
  capture.loopOffset = le32(bytes, 0x1C);
  std::uint64_t sample = 0;
  for (std::size_t at = 0x34 + le32(bytes, 0x34); at < bytes.size() && bytes[at] != 0x66;) {
    const std::uint8_t command = bytes[at];
    if (command == 0x5A) {
      capture.writes.push_back({sample, bytes[at + 1], bytes[at + 2]});
      at += 3;
    } else if (command == 0x61) {
      sample += le16(bytes, at + 1);
      at += 3;
    } else if (command == 0x62) {
      sample += 735;
      ++at;
    } else if (command >= 0x70 && command <= 0x7F) {
      sample += command - 0x6F;
      ++at;
    } else {
      ADD_FAILURE() << file << ": VGM command " << int{command};
      break;
    }
  }
  return capture;
}

}  // namespace velkor::testing
