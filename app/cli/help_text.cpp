#include "app/cli/help_text.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "app/front_end/player_keys.h"

namespace velkor {

namespace {

constexpr std::size_t kPipeWidth = 80;
constexpr std::size_t kNarrowestWidth = 40;
constexpr std::size_t kOptionIndent = 2;
constexpr std::size_t kDescriptionColumn = 24;
constexpr std::size_t kExampleIndent = 6;
constexpr std::size_t kPlayerKeyColumn = 16;

constexpr std::string_view kIntroduction =
    "Plays \"velkor - quality at its best\", the 1998 invitation intro for \"dramvik vs. murn - the event\", on a "
    "model of the VGA PC it was written for.\n"
    "\n"
    "With no options it opens a window and plays the show with sound. Press the space bar to end the show, then "
    "any key for each answer of the closing dialogue; the credit line stays three seconds, or until a key. In the "
    "window, Escape or closing it ends the program, P or Pause pauses, M mutes, C turns the CRT look on or off, "
    "F11 or Alt+Enter toggles fullscreen, and F12 saves the frame on screen as a PNG. The player keys below move "
    "through the show, and moving the pointer shows the seek bar over the bottom of the picture: click or drag "
    "it to go to that moment.\n"
    "\n"
    "Headless runs (--headless) need no display and no sound device and go as fast as the host allows. Frames "
    "are counted from 1, at 70.086 per second.";

constexpr std::array<std::array<std::string_view, 2>, 7> kExamples{{
    {"velkor --fullscreen", "Watch the show on the whole screen."},
    {"velkor --headless --record show.mp4", "Film the whole show as one viewer watches it."},
    {"velkor --headless --record show.webm --film-size 640x480",
     "The same as a 640x480 WebM film (VP9 and Opus), for the browser."},
    {"velkor --headless --wav show.wav --opl woody", "The show's sound through another emulator."},
    {"velkor --headless --from 0:20 --to 0:30 --record clip.mp4",
     "Film ten seconds of the show, from the frame on screen at 20 s."},
    {"velkor --export-song song.vgm", "The song alone, for VGM players, which loop it forever."},
    {"velkor --headless --keys 700:space,800:enter,900:enter,1000:enter --png frames",
     "A short show with every frame in frames/frame-000001.png and on."},
}};

constexpr std::array<std::array<std::string_view, 2>, 4> kExitStatuses{{
    {"0", "The show came to its end, --frames or --to stopped it, or the window was closed."},
    {"1",
     "A failure while running: no display, a file or standard output that could not be written, or ffmpeg "
     "failed."},
    {"2",
     "The command line was refused: an unknown option, a bad value, options that do not go together, or an output "
     "that cannot be created. Nothing was run."},
    {"128+N", "Ended by signal N: 130 after Ctrl+C, 143 after SIGTERM. The files written so far are complete."},
}};

// Appends `text` in lines of at most `width` columns, each indented by
// `indent`; the first line goes on from column `column`, where the caller
// has already written. A word too long for a line gets one of its own.
void appendWrapped(std::string& out, std::string_view text, std::size_t indent, std::size_t column, std::size_t width) {
  bool lineEmpty = true;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (word.empty()) continue;
    if (!lineEmpty && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
  }
  out += '\n';
}

// Paragraphs, apart by an empty line, each wrapped from column 0.
void appendParagraphs(std::string& out, std::string_view text, std::size_t width) {
  constexpr std::string_view kBreak = "\n\n";
  for (bool first = true; !text.empty(); first = false) {
    const std::size_t end = text.find(kBreak);
    if (!first) out += '\n';
    appendWrapped(out, text.substr(0, end), 0, 0, width);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + kBreak.size());
  }
}

// An item as help2man reads one: the label indented, its text in a column
// of its own beside it, or below it when the label leaves no room.
void appendItem(std::string& out, std::string_view label, std::string_view text, std::size_t textColumn,
                std::size_t width) {
  out.append(kOptionIndent, ' ');
  out += label;
  std::size_t column = kOptionIndent + label.size();
  if (column + 2 > textColumn) {
    out += '\n';
    column = 0;
  }
  out.append(textColumn - column, ' ');
  appendWrapped(out, text, textColumn, textColumn, width);
}

std::string optionLabel(const CLI::Option& option) {
  std::string label;
  for (const std::string& name : option.get_snames()) label += (label.empty() ? "-" : ", -") + name;
  for (const std::string& name : option.get_lnames()) label += (label.empty() ? "--" : ", --") + name;
  if (option.get_items_expected_max() > 0) {
    // CLI11 adds its validators' labels after a colon.
    const std::string type = option.get_type_name();
    label += " " + type.substr(0, type.find(':'));
  }
  return label;
}

class HelpFormatter : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    return helpText(*app, helpWidth());
  }
};

}  // namespace

std::string optionGroupName(OptionGroup group) {
  switch (group) {
    case OptionGroup::Window:
      return "Watching in a window";
    case OptionGroup::Headless:
      return "Headless runs and their files";
    case OptionGroup::Sound:
      return "Sound";
    case OptionGroup::Film:
      return "Film";
    case OptionGroup::General:
      return "General";
  }
  return {};
}

std::size_t helpWidth() {
  winsize size{};
  if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kPipeWidth;
  }
  return std::max<std::size_t>(size.ws_col, kNarrowestWidth);
}

std::string helpText(const CLI::App& app, std::size_t width) {
  std::string out = "Usage: velkor [OPTION]...\n";
  appendParagraphs(out, kIntroduction, width);
  out += "\nPlayer keys, which the show itself never gets:\n";
  for (const PlayerKeyHelp& row : playerKeyHelp()) appendItem(out, row.keys, row.action, kPlayerKeyColumn, width);
  for (const OptionGroup group :
       {OptionGroup::Window, OptionGroup::Headless, OptionGroup::Sound, OptionGroup::Film, OptionGroup::General}) {
    const std::string name = optionGroupName(group);
    out += "\n" + name + ":\n";
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_group() == name) {
        appendItem(out, optionLabel(*option), option->get_description(), kDescriptionColumn, width);
      }
    }
  }
  out += "\nExamples:\n";
  for (const auto& [command, what] : kExamples) appendItem(out, command, what, kExampleIndent, width);
  out += "\nExit status:\n";
  for (const auto& [status, meaning] : kExitStatuses) appendItem(out, status, meaning, kOptionIndent + 8, width);
  return out;
}

void useHelpText(CLI::App& app) { app.formatter(std::make_shared<HelpFormatter>()); }

}  // namespace velkor
