#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/help_text.h"
#include "app/cli/parser_messages.h"
#include "app/cli/standard_output.h"
#include "app/cli/value_checks.h"
#include "app/output_table.h"
#include "app/quoting/quoted.h"
#include "app/values/file_kinds.h"

namespace velkor {

namespace {

// The options each row adds, as CLI11 options of `app`.
class ParserOptions final : public OptionList {
 public:
  explicit ParserOptions(CLI::App& app) : app_(app) {}

  // The front end whose row adds options now, and the flags of the others.
  void startFrontEnd(std::vector<CLI::Option*> otherFlags) { otherFrontEnds_ = std::move(otherFlags); }
  void endFrontEnd() { otherFrontEnds_.clear(); }

  // The options that take a name, in the order they were added.
  struct NamedPath {
    std::string option;
    const std::optional<std::filesystem::path>* path;
  };
  const std::vector<NamedPath>& paths() const { return paths_; }

  void flag(const OptionHelp& help, bool& set) override {
    describe(app_.add_flag(std::string(help.name), set, help.help), help);
  }

  void number(const OptionHelp& help, std::uint64_t lowest, std::uint64_t highest,
              std::function<void(std::uint64_t)> take) override {
    describe(app_.add_option_function<std::string>(
                    std::string(help.name), [take](const std::string& value) { take(std::stoull(value)); }, help.help)
                 ->transform(decimalIn(lowest, highest)),
             help);
  }

  void choice(const OptionHelp& help, std::vector<std::string> words, std::function<void(std::size_t)> take) override {
    describe(app_.add_option_function<std::string>(
                    std::string(help.name),
                    [words, take](const std::string& word) {
                      take(static_cast<std::size_t>(std::find(words.begin(), words.end(), word) - words.begin()));
                    },
                    help.help)
                 ->check(oneOf(words)),
             help);
  }

  // Read once, as it is given: a value the row refuses fails as CLI11's own
  // checks do, naming the option.
  void parsed(const OptionHelp& help, std::function<void(const std::string&)> parse) override {
    const std::string name(help.name);
    describe(app_.add_option_function<std::string>(
                 name,
                 [name, parse](const std::string& value) {
                   try {
                     parse(value);
                   } catch (const std::invalid_argument& error) {
                     throw CLI::ValidationError(name, error.what());
                   }
                 },
                 help.help),
             help);
  }

  void path(const OptionHelp& help, std::optional<std::filesystem::path>& set) override {
    describe(app_.add_option(std::string(help.name), set, help.help), help);
    paths_.push_back({std::string(help.name), &set});
  }

  void excludes(std::string_view option, std::string_view other) override {
    app_.get_option(std::string(option))->excludes(app_.get_option(std::string(other)));
  }

 private:
  void describe(CLI::Option* option, const OptionHelp& help) {
    if (!help.valueName.empty()) option->type_name(std::string(help.valueName));
    option->group(optionGroupName(help.group));
    if (help.frontEndOnly) {
      for (CLI::Option* flag : otherFrontEnds_) option->excludes(flag);
    }
  }

  CLI::App& app_;
  std::vector<CLI::Option*> otherFrontEnds_;
  std::vector<NamedPath> paths_;
};

// The flag a word gives a value ("--crt" of "--crt=0", "-h" of "-h=no" or
// "-hx"), as it is written there; empty when it gives none.
std::string_view flagGivenAValue(const CLI::App& app, std::string_view word) {
  const bool isLong = word.starts_with("--");
  std::string_view written;
  if (isLong && word.find('=') != std::string_view::npos) {
    written = word.substr(0, word.find('='));
  } else if (!isLong && word.starts_with('-') && word.size() > 2) {
    written = word.substr(0, 2);
  } else {
    return {};
  }
  const std::string name(written.substr(isLong ? 2 : 1));
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_items_expected_max() == 0 && (isLong ? option->check_lname(name) : option->check_sname(name))) {
      return written;
    }
  }
  return {};
}

// A flag is there or not: "--crt=0" or "--headless=false" would have it
// given all the same, so a value after one is refused, as getopt refuses
// it, for every flag alike (front ends', rows', --help and --version).
void refuseValuesOnFlags(const CLI::App& app, int argc, char** argv) {
  for (int at = 1; at < argc && std::string_view(argv[at]) != "--"; ++at) {
    const std::string_view flag = flagGivenAValue(app, argv[at]);
    if (!flag.empty()) throw OptionRefused(flag, "takes no value; give it alone, or leave it out");
  }
}

// Each flag of a front end picks it, and excludes the others.
std::vector<CLI::Option*> addFrontEndFlags(CLI::App& app, FrontEndKinds frontEnds) {
  std::vector<CLI::Option*> flags;
  for (const FrontEndKind& kind : frontEnds) {
    CLI::Option* flag = nullptr;
    if (!kind.flag.empty()) {
      flag = app.add_flag(std::string(kind.flag))->description(std::string(kind.help))->group(optionGroupName(kind.group));
      for (CLI::Option* other : flags) {
        if (other) flag->excludes(other);
      }
    }
    flags.push_back(flag);
  }
  return flags;
}

const FrontEndKind& chosenFrontEnd(const GivenOptions& given, FrontEndKinds frontEnds) {
  const FrontEndKind* unflagged = nullptr;
  for (const FrontEndKind& kind : frontEnds) {
    if (kind.flag.empty()) {
      unflagged = &kind;
    } else if (given.given(kind.flag)) {
      return kind;
    }
  }
  return *unflagged;
}

void addOutputOptions(CLI::App& app, ParserOptions& list, ShowSettings& settings, GivenOnCommandLine& given,
                      OutputKinds outputs) {
  for (const OutputKind& kind : outputs) {
    const std::string option(kind.option);
    app.add_option_function<std::string>(
           option, [&given, option](const std::string& target) { given.setTarget(option, target); },
           std::string(kind.help))
        ->type_name(std::string(kind.valueName))
        ->group(optionGroupName(kind.group));
    if (kind.addOptions) kind.addOptions(list, settings);
  }
}

// An empty name names no file: the outputs' first, then every other option
// that takes a name.
void refuseEmptyPaths(const GivenOptions& given, OutputKinds outputs, const ParserOptions& list) {
  const auto refuseEmpty = [](std::string_view option, const std::filesystem::path* path) {
    if (path && path->empty()) throw OptionRefused(option, "an empty path names no file");
  };
  for (const OutputKind& kind : outputs) refuseEmpty(kind.option, given.target(kind.option));
  for (const auto& [option, path] : list.paths()) refuseEmpty(option, *path ? &**path : nullptr);
}

void checkOutputKinds(const GivenOptions& given, OutputKinds outputs) {
  for (const OutputKind& kind : outputs) {
    const std::filesystem::path* target = given.target(kind.option);
    if (target && !kind.kinds.extensions.empty() && !hasExtensionIn(*target, kind.kinds.extensions)) {
      throw OptionRefused(kind.option, "makes a " + extensionList(kind.kinds.extensions) + " " +
                                           std::string(kind.kinds.what) + "; " + whyOfNoKind(*target));
    }
  }
}

// The checks of every row: each section's and output's own, then what a
// run of a section's own leaves no use for, then what the front end
// takes; last, whether the outputs' files can be written whole.
void checkCombinations(const GivenOptions& given, const ShowSettings& settings, const FrontEndKind& frontEnd,
                       const CommandLineTables& tables) {
  for (const SettingsSection& section : tables.sections) {
    if (section.check) section.check(given, settings);
  }
  checkOutputKinds(given, tables.outputs);
  for (const OutputKind& kind : tables.outputs) {
    if (kind.check) kind.check(given, settings);
  }
  for (const SettingsSection& section : tables.sections) {
    if (section.checkAlone) section.checkAlone(given, settings);
  }
  if (frontEnd.check) frontEnd.check(given, settings);
  checkOutputFiles(tables.outputs, given, settings);
}

void describe(CLI::App& app, ParserOptions& list, ShowSettings& settings, GivenOnCommandLine& given,
              const CommandLineTables& tables) {
  useHelpText(app);
  const std::vector<CLI::Option*> flags = addFrontEndFlags(app, tables.frontEnds);
  for (std::size_t row = 0; row < tables.frontEnds.size(); ++row) {
    if (!tables.frontEnds[row].addOptions) continue;
    std::vector<CLI::Option*> others;
    for (std::size_t other = 0; other < flags.size(); ++other) {
      if (other != row && flags[other]) others.push_back(flags[other]);
    }
    list.startFrontEnd(std::move(others));
    tables.frontEnds[row].addOptions(list, settings);
    list.endFrontEnd();
  }
  addOutputOptions(app, list, settings, given, tables.outputs);
  for (const SettingsSection& section : tables.sections) section.addOptions(list, settings);
  const std::string general = optionGroupName(OptionGroup::General);
  app.set_help_flag("-h,--help", "Print this help and exit")->group(general);
  app.set_version_flag("--version", std::string("velkor ") + VELKOR_VERSION, "Print the version and exit")
      ->group(general);
  // One line naming the option, for people and scripts alike.
  app.failure_message([outputs = tables.outputs](const CLI::App* parsed, const CLI::Error& error) {
    return "velkor: " + printable(parserMessage(*parsed, error, outputs)) + " (velkor --help lists the options)\n";
  });
}

}  // namespace

bool GivenOnCommandLine::given(std::string_view option) const {
  return std::find(given_.begin(), given_.end(), option) != given_.end();
}

const std::filesystem::path* GivenOnCommandLine::target(std::string_view option) const {
  const auto found = targets_.find(option);
  return found == targets_.end() ? nullptr : &found->second;
}

void describeCommandLine(CLI::App& app, ShowSettings& settings, GivenOnCommandLine& given,
                         const CommandLineTables& tables) {
  ParserOptions list(app);
  describe(app, list, settings, given, tables);
}

CommandLine parseCommandLine(int argc, char** argv, const CommandLineTables& tables, ShowSettings& settings) {
  CLI::App app("", "velkor");
  CommandLine parsed;
  ParserOptions list(app);
  describe(app, list, settings, parsed.given, tables);
  try {
    try {
      refuseValuesOnFlags(app, argc, argv);
      app.parse(argc, argv);
      for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 0) parsed.given.add(option->get_name());
      }
      parsed.frontEnd = &chosenFrontEnd(parsed.given, tables.frontEnds);
      settings.run.viewer = parsed.frontEnd->viewer;
      refuseEmptyPaths(parsed.given, tables.outputs, list);
      checkCombinations(parsed.given, settings, *parsed.frontEnd, tables);
    } catch (const OptionRefused& refused) {
      throw CLI::ValidationError(refused.option(), refused.message());
    }
  } catch (const CLI::ParseError& error) {
    // --help and --version are "errors" that exit 0; what they print is
    // written whole or said lost.
    std::ostringstream printed;
    const int status = app.exit(error, printed);
    if (status != 0) return {false, kExitUsage, nullptr, {}};
    return {false, writeStandardOutput(printed.str()) ? 0 : kExitFailure, nullptr, {}};
  }
  parsed.run = true;
  return parsed;
}

}  // namespace velkor
