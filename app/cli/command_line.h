// The command line: the parser, and the loop over the tables whose rows
// bring every option and its checks. It builds the settings of a run; it
// owns none of them.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/options/front_end_kind.h"
#include "app/options/option_list.h"
#include "app/options/output_kind.h"
#include "app/options/settings_section.h"
#include "app/show_settings.h"

namespace CLI {
class App;
}

namespace velkor {

// What the command line can ask for: the rows of the three tables.
struct CommandLineTables {
  OutputKinds outputs;
  FrontEndKinds frontEnds;
  SettingsSections sections;
};

// The options a command line gave, and the target of each output it named.
class GivenOnCommandLine : public GivenOptions {
 public:
  bool given(std::string_view option) const override;
  std::vector<std::string> names() const override { return given_; }
  const std::filesystem::path* target(std::string_view option) const override;

  void add(std::string option) { given_.push_back(std::move(option)); }
  void setTarget(const std::string& option, std::filesystem::path target) { targets_[option] = std::move(target); }

 private:
  std::vector<std::string> given_;
  std::map<std::string, std::filesystem::path, std::less<>> targets_;
};

struct CommandLine {
  bool run = false;  // false: exit at once with exitCode
  int exitCode = 0;
  const FrontEndKind* frontEnd = nullptr;
  GivenOnCommandLine given;
};

// Every option of the tables, with its help, into `app`, each to write its
// part of `settings`; the outputs' targets go into `given`.
void describeCommandLine(CLI::App& app, ShowSettings& settings, GivenOnCommandLine& given,
                         const CommandLineTables& tables);

// Parses the command line into `settings`, whose defaults are in place;
// prints help, the version or a clear error itself.
CommandLine parseCommandLine(int argc, char** argv, const CommandLineTables& tables, ShowSettings& settings);

}  // namespace velkor
