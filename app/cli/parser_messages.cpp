#include "app/cli/parser_messages.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app/cli/near_miss.h"
#include "app/values/file_kinds.h"
#include "app/quoting/quoted.h"

namespace velkor {

namespace {

std::vector<std::string> optionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// The output whose name `word` would be: one whose kinds take its
// extension, or whose option is the extension (--wav for a.wav).
std::optional<std::string> outputFor(const std::string& word, OutputKinds outputs) {
  const std::string extension = std::filesystem::path(word).extension().string();
  if (extension.size() < 2) return std::nullopt;
  std::string sameName = "--" + extension.substr(1);
  for (char& c : sameName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const OutputKind& kind : outputs) {
    if (hasExtensionIn(word, kind.kinds.extensions) || kind.option == sameName) return std::string(kind.option);
  }
  return std::nullopt;
}

std::string unexpected(const CLI::App& app, OutputKinds outputs) {
  const std::vector<std::string> extras = app.remaining();
  if (extras.empty()) return "a word on the command line is no option";
  // A mistyped option says more than the name it left without one.
  const auto option = std::find_if(extras.begin(), extras.end(),
                                   [](const std::string& word) { return word.size() > 1 && word[0] == '-'; });
  const std::string& word = option != extras.end() ? *option : extras.front();
  if (word.size() > 1 && word[0] == '-') {
    const std::string name = word.substr(0, word.find('='));
    std::string said = "no option " + shellQuoted(name);
    if (const std::optional<std::string> meant = nearMiss(name, optionNames(app))) {
      said += "; did you mean " + *meant + "?";
    }
    return said;
  }
  std::string said = shellQuoted(word) + " follows no option that takes it";
  if (const std::optional<std::string> output = outputFor(word, outputs)) {
    said += "; did you mean " + *output + " " + shellQuoted(word) + "?";
  }
  return said;
}

// The option a message of the parser starts with ("--record: ...").
std::string_view optionOf(std::string_view what) { return what.substr(0, what.find(": ")); }

}  // namespace

std::string parserMessage(const CLI::App& app, const CLI::Error& error, OutputKinds outputs) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return unexpected(app, outputs);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    const std::string option(optionOf(what));
    if (what.find(": At Most ") != std::string::npos) return option + ": given more than once; give it once";
    if (const std::size_t required = what.find(" required "); required != std::string::npos) {
      const std::size_t missing = what.rfind(" missing");
      if (missing != std::string::npos && missing > required) {
        return option + ": no " + what.substr(required + 10, missing - required - 10) + " given after it";
      }
    }
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    const std::size_t between = what.find(" excludes ");
    if (between != std::string::npos) {
      return what.substr(0, between) + " and " + what.substr(between + 10) + " do not go together";
    }
  }
  return what;
}

}  // namespace velkor
