// Whole command lines through the parser in this process, and the examples
// that --help, the README and docs/ give, each run as it is written.
#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/help_text.h"
#include "app/front_end/front_end.h"
#include "app/front_end/player_keys.h"
#include "app/front_ends.h"
#include "app/output_table.h"
#include "app/settings_sections.h"
#include "app/show_settings.h"
#include "platform/vga/video_timing.h"
#include "support.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::be32;
using testing::le32;
using testing::Process;
using testing::readBytes;
using testing::TempDir;

CommandLineTables allTables() { return {outputKinds(), frontEndKinds(), settingsSections()}; }

// Runs in `directory` while it lives, for the checks that try files.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& directory) : before_(fs::current_path()) { fs::current_path(directory); }
  ~InDirectory() { fs::current_path(before_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path before_;
};

struct Parsed {
  CommandLine commandLine;
  ShowSettings settings;
  std::string out;
  std::string err;
};

// `arguments` (no program name) through parseCommandLine, in a folder of
// its own, with what it printed.
Parsed parseInProcess(const std::vector<std::string>& arguments) {
  TempDir directory;
  const InDirectory in(directory.path());
  std::vector<std::string> words = {"velkor"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Parsed parsed;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  parsed.commandLine = parseCommandLine(static_cast<int>(words.size()), argv.data(), allTables(), parsed.settings);
  parsed.err = ::testing::internal::GetCapturedStderr();
  parsed.out = ::testing::internal::GetCapturedStdout();
  return parsed;
}

// The app every option of the tables is described into.
struct DescribedApp {
  DescribedApp() { describeCommandLine(app, settings, given, allTables()); }
  CLI::App app{"", "velkor"};
  ShowSettings settings;
  GivenOnCommandLine given;
};

// A flag is there or not: any value written after one is refused, naming
// the flag as it was written, and nothing runs or prints.
TEST(CommandLine, EveryFlagRefusesAValueNamingIt) {
  const DescribedApp described;
  std::set<std::string> flags;
  for (const CLI::Option* option : described.app.get_options()) {
    if (option->get_items_expected_max() != 0) continue;
    for (const std::string& name : option->get_lnames()) {
      flags.insert("--" + name);
      for (const char* value : {"", "0", "1", "false", "true", "no", "yes", "on", "off", "banana", "--headless"}) {
        const std::string word = "--" + name + "=" + value;
        const Parsed parsed = parseInProcess({word});
        EXPECT_FALSE(parsed.commandLine.run) << word;
        EXPECT_EQ(parsed.commandLine.exitCode, kExitUsage) << word;
        EXPECT_EQ(parsed.out, "") << word;
        EXPECT_EQ(parsed.err,
                  "velkor: --" + name +
                      ": takes no value; give it alone, or leave it out (velkor --help lists the options)\n")
            << word;
      }
      // Alone it is no refusal of a value.
      const Parsed alone = parseInProcess({"--" + name});
      EXPECT_EQ(alone.err.find("takes no value"), std::string::npos) << name << ": " << alone.err;
    }
    for (const std::string& name : option->get_snames()) {
      for (const char* rest : {"=no", "x", "0", "h"}) {
        const std::string word = "-" + name + rest;
        const Parsed parsed = parseInProcess({word});
        EXPECT_EQ(parsed.commandLine.exitCode, kExitUsage) << word;
        EXPECT_EQ(parsed.out, "") << word;
        EXPECT_NE(parsed.err.find("velkor: -" + name + ": takes no value"), std::string::npos) << parsed.err;
      }
    }
  }
  // The front ends' flags, the rows' and the parser's own are all there.
  for (const char* flag : {"--headless", "--crt", "--fullscreen", "--lossless", "--quiet", "--help", "--version"}) {
    EXPECT_TRUE(flags.contains(flag)) << flag;
  }
  // After "--" nothing is an option, and what follows it is refused as such.
  const Parsed afterEnd = parseInProcess({"--", "--crt=0"});
  EXPECT_EQ(afterEnd.commandLine.exitCode, kExitUsage);
  EXPECT_EQ(afterEnd.err.find("takes no value"), std::string::npos) << afterEnd.err;
}

// A clip's moments are the run's, which the window takes as a headless run
// does: the frames on screen at them (20 s x 70.086 = 1401.7 frame periods,
// so frame 1402).
TEST(CommandLine, EitherFrontEndTakesAClipsMomentsAsTheFramesOnScreenThen) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--from", "0:20", "--to", "1:00.5"}, {"--headless", "--from", "20", "--to", "60.5"}}) {
    const Parsed parsed = parseInProcess(arguments);
    EXPECT_TRUE(parsed.commandLine.run) << parsed.err;
    EXPECT_EQ(parsed.err, "");
    EXPECT_EQ(parsed.settings.run.fromFrame, 1402u);
    EXPECT_EQ(parsed.settings.run.toFrame, 4241u);
  }
}

// ---- The examples ------------------------------------------------------------------------

struct Example {
  std::string source;  // where it is written
  std::vector<std::string> arguments;
};

std::string commandWords(const std::vector<std::string>& arguments) {
  std::string words = "velkor";
  for (const std::string& argument : arguments) words += " " + argument;
  return words;
}

// A command line as an example writes it, its program left out. Examples
// are plain words: one a shell would read otherwise is a fault of the test.
std::vector<std::string> argumentsOf(const std::string& command) {
  EXPECT_EQ(command.find_first_of("'\"\\$`*?;&|<>(){}~"), std::string::npos) << "not plain words: " << command;
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  words.erase(words.begin());
  return words;
}

// The command lines of --help's examples: the lines of its "Examples:"
// section that start with the program's name.
std::vector<Example> helpExamples() {
  const DescribedApp described;
  std::istringstream help(helpText(described.app, 80));
  std::vector<Example> examples;
  bool inExamples = false;
  for (std::string line; std::getline(help, line);) {
    if (line.empty()) inExamples = false;
    if (line == "Examples:") inExamples = true;
    if (inExamples && line.starts_with("  velkor")) examples.push_back({"--help", argumentsOf(line.substr(2))});
  }
  return examples;
}

// The code spans of the README and docs/*.md that run the program or
// scripts/run.sh, which hands its arguments on to it.
std::vector<Example> documentExamples() {
  const fs::path source = VELKOR_SOURCE_DIR;
  std::vector<fs::path> documents = {source / "README.md"};
  for (const auto& entry : fs::directory_iterator(source / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  const std::regex span(R"(`((velkor|scripts/run\.sh)(\s[^`]*)?)`)");
  std::vector<Example> examples;
  for (const fs::path& document : documents) {
    const std::string text = testing::readFile(document);
    for (auto found = std::sregex_iterator(text.begin(), text.end(), span); found != std::sregex_iterator(); ++found) {
      examples.push_back({fs::relative(document, source).string(), argumentsOf((*found)[1].str())});
    }
  }
  return examples;
}

// Each command line once, with the first place it is written.
std::vector<Example> everyExample() {
  std::vector<Example> examples;
  for (std::vector<Example> found : {helpExamples(), documentExamples()}) {
    for (Example& example : found) {
      const bool seen = std::any_of(examples.begin(), examples.end(),
                                    [&](const Example& other) { return other.arguments == example.arguments; });
      if (!seen) examples.push_back(std::move(example));
    }
  }
  return examples;
}

bool opensAWindow(const Parsed& parsed) {
  return parsed.commandLine.run && !parsed.settings.songExport && parsed.settings.run.viewer == Viewer::Live;
}

// Every example is accepted as written; one that opens a window, which a
// machine without a display cannot show, is checked here alone.
TEST(Examples, EveryExampleIsAcceptedAsWritten) {
  const std::vector<Example> examples = everyExample();
  // --help's own, and the README's window, film and help.
  EXPECT_GE(examples.size(), 8u);
  std::size_t windows = 0;
  for (const Example& example : examples) {
    const Parsed parsed = parseInProcess(example.arguments);
    EXPECT_EQ(parsed.commandLine.exitCode, 0)
        << example.source << ": " << commandWords(example.arguments) << ": " << parsed.err;
    EXPECT_EQ(parsed.err, "") << example.source << ": " << commandWords(example.arguments);
    if (opensAWindow(parsed)) ++windows;
  }
  EXPECT_GE(windows, 2u);
}

// --help and the README list every player key with its action, as the player's own table has them.
TEST(Examples, HelpAndTheReadmeListThePlayerKeys) {
  const DescribedApp described;
  const std::string help = helpText(described.app, 80);
  const std::string readme = testing::readFile(fs::path(VELKOR_SOURCE_DIR) / "README.md");
  for (const PlayerKeyHelp& row : playerKeyHelp()) {
    const std::string keys = "  " + std::string(row.keys) + " ";
    bool listed = false;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      listed = listed || (line.starts_with(keys) && line.ends_with(" " + std::string(row.action)) &&
                          line.find_first_not_of(' ', keys.size()) == line.size() - row.action.size());
    }
    EXPECT_TRUE(listed) << row.keys;
    EXPECT_NE(readme.find("| " + std::string(row.keys) + " | " + std::string(row.action) + " |"), std::string::npos)
        << row.keys;
  }
}

// ---- What a headless example makes, checked as its users would ----------------------------

constexpr double kFrameSeconds = double(VideoTiming::kDotsPerFrame) / kDotClockHz;

// What `command` prints on stdout; a failing command fails the test.
std::string outputOf(const std::vector<std::string>& command) {
  Process process(command);
  EXPECT_EQ(process.wait(), 0) << command.at(0) << ": " << process.err();
  return process.out();
}

void expectWholeWav(const fs::path& file, unsigned rate) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  ASSERT_GT(bytes.size(), 44u) << file;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF") << file;
  EXPECT_EQ(le32(bytes, 4) + 8u, bytes.size()) << file;
  EXPECT_EQ(outputOf({"/usr/bin/soxi", "-r", file.string()}), std::to_string(rate) + "\n") << file;
  EXPECT_GT(std::stod(outputOf({"/usr/bin/soxi", "-D", file.string()})), 1.0) << file;
}

void expectWholeVgm(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  ASSERT_GT(bytes.size(), 64u) << file;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Vgm ") << file;
  EXPECT_EQ(le32(bytes, 4) + 4u, bytes.size()) << file;
  // The commands end with their end mark, before the tags where there are some.
  const std::uint32_t tags = le32(bytes, 0x14);
  const std::size_t end = tags == 0 ? bytes.size() : 0x14 + tags;
  ASSERT_LE(end, bytes.size()) << file;
  EXPECT_EQ(bytes[end - 1], 0x66) << file << ": no end of data";
}

void expectStartsWith(const fs::path& file, std::string_view signature) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  ASSERT_GT(bytes.size(), signature.size()) << file;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(signature.size())), signature) << file;
}

// ffprobe's streams of a film by "video." and "audio." names, and its length.
std::map<std::string, std::string> probeFilm(const fs::path& film) {
  std::istringstream lines(outputOf({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                     "stream=codec_type,codec_name,width,height,nb_read_packets:format=duration", "-of",
                                     "default=noprint_wrappers=1", film.string()}));
  std::map<std::string, std::string> fields;
  std::string type;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "codec_name") {
      fields["codec_name"] = value;
    } else if (key == "codec_type") {
      type = value;
      fields[type + ".codec_name"] = fields["codec_name"];
    } else if (key == "duration") {
      fields[key] = value;
    } else {
      fields[type + "." + key] = value;
    }
  }
  return fields;
}

// A film of the size and kind its command line asks, whole: every frame
// there for its length, the held credit line at least.
void expectWholeFilm(const fs::path& film, const ShowSettings& settings) {
  struct Codecs {
    const char* extension;
    bool lossless;
    const char* video;
    const char* audio;
  };
  constexpr Codecs kCodecs[] = {{".mp4", false, "h264", "aac"},
                                {".mkv", false, "h264", "aac"},
                                {".webm", false, "vp9", "opus"},
                                {".mp4", true, "h264", "alac"},
                                {".mkv", true, "ffv1", "flac"}};
  const auto codecs = std::find_if(std::begin(kCodecs), std::end(kCodecs), [&](const Codecs& c) {
    return film.extension() == c.extension && settings.film.lossless == c.lossless;
  });
  ASSERT_NE(codecs, std::end(kCodecs)) << film << ": no codecs known for it";
  const std::map<std::string, std::string> probed = probeFilm(film);
  const auto field = [&](const std::string& name) {
    const auto found = probed.find(name);
    return found == probed.end() ? std::string("(none)") : found->second;
  };
  EXPECT_EQ(field("video.codec_name"), codecs->video) << film;
  EXPECT_EQ(field("audio.codec_name"), codecs->audio) << film;
  EXPECT_EQ(field("video.width"), std::to_string(settings.film.size.width)) << film;
  EXPECT_EQ(field("video.height"), std::to_string(settings.film.size.height)) << film;
  const double frames = std::stod(field("video.nb_read_packets"));
  EXPECT_GT(frames * kFrameSeconds, std::chrono::duration<double>(kFinalScreenHold).count()) << film;
  EXPECT_NEAR(std::stod(field("duration")), frames * kFrameSeconds, 0.1) << film;
}

// frame-000001.png and on, none missing, each a whole PNG of a mode's size.
void expectWholeFrames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty()) << folder;
  constexpr std::string_view kEnd = "IEND\xAE\x42\x60\x82";
  for (std::size_t index = 0; index < names.size(); ++index) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "frame-%06zu.png", index + 1);
    ASSERT_EQ(names[index], expected) << folder;
    const std::vector<std::uint8_t> png = readBytes(folder / names[index]);
    ASSERT_GT(png.size(), 24u + kEnd.size()) << names[index];
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << names[index];
    EXPECT_TRUE(be32(png, 16) == 320 || be32(png, 16) == 720) << names[index];
    EXPECT_EQ(be32(png, 20), 400u) << names[index];
    EXPECT_EQ(std::string(png.end() - static_cast<long>(kEnd.size()), png.end()), kEnd) << names[index];
  }
}

void expectExportedSong(const fs::path& song, const ShowSettings& settings) {
  const std::string extension = song.extension().string();
  if (extension == ".vgm") {
    expectWholeVgm(song);
  } else if (extension == ".wav") {
    expectWholeWav(song, settings.sound.sampleRate);
  } else if (extension == ".d00") {
    expectStartsWith(song, "JCH\x26\x02\x66");
  } else {
    ADD_FAILURE() << song << ": no check for this kind of song";
  }
}

// Every output the command line names, checked by its row; a row the test
// has no check for fails it, so that a new one gets its check.
void expectOutputs(const fs::path& directory, const Parsed& parsed) {
  const std::map<std::string_view, void (*)(const fs::path&, const ShowSettings&)> checks = {
      {"--wav", [](const fs::path& file, const ShowSettings& s) { expectWholeWav(file, s.sound.sampleRate); }},
      {"--vgm", [](const fs::path& file, const ShowSettings&) { expectWholeVgm(file); }},
      {"--dro", [](const fs::path& file, const ShowSettings&) { expectStartsWith(file, "DBRAWOPL"); }},
      {"--record", expectWholeFilm},
      {"--png", [](const fs::path& folder, const ShowSettings&) { expectWholeFrames(folder); }},
  };
  for (const OutputKind& kind : outputKinds()) {
    const fs::path* target = parsed.commandLine.given.target(kind.option);
    if (!target) continue;
    const auto check = checks.find(kind.option);
    if (check == checks.end()) {
      ADD_FAILURE() << kind.option << ": no check of what it makes";
    } else {
      check->second(directory / *target, parsed.settings);
    }
  }
  if (parsed.settings.songExport) expectExportedSong(directory / *parsed.settings.songExport, parsed.settings);
}

// Every example that needs no display runs as it is written, all at once,
// each in a folder of its own, and makes what it names, whole; one that
// exits at once prints what the parser prints.
TEST(Examples, EveryHeadlessExampleMakesWhatItSays) {
  struct Started {
    Example example;
    Parsed parsed;
    std::unique_ptr<TempDir> directory;
    std::unique_ptr<Process> process;
  };
  std::vector<Started> runs;
  for (Example& example : everyExample()) {
    Parsed parsed = parseInProcess(example.arguments);
    if (opensAWindow(parsed)) continue;
    auto directory = std::make_unique<TempDir>();
    std::vector<std::string> command = {VELKOR_BINARY};
    command.insert(command.end(), example.arguments.begin(), example.arguments.end());
    auto process = std::make_unique<Process>(command, directory->path());
    runs.push_back({std::move(example), std::move(parsed), std::move(directory), std::move(process)});
  }
  EXPECT_GE(runs.size(), 6u);
  for (Started& run : runs) {
    SCOPED_TRACE(run.example.source + ": " + commandWords(run.example.arguments));
    ASSERT_EQ(run.process->wait(), 0) << run.process->err();
    if (!run.parsed.commandLine.run) {
      EXPECT_EQ(run.process->out(), run.parsed.out);
      continue;
    }
    expectOutputs(run.directory->path(), run.parsed);
  }
}

}  // namespace
}  // namespace velkor
