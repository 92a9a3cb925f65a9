#include "app/cli/bash_completion.h"

#include <CLI/CLI.hpp>

#include <string_view>
#include <vector>

namespace velkor {

namespace {

// The start of the script: how the word typed so far is found, and how a
// name typed with quotes or backslashes is read as the shell reads it.
constexpr std::string_view kHead = R"(# Bash completion for velkor, made from the program's own description of
# its options when it was built: the option names, the values of the
# options that take one of a few, and file or folder names as bash
# completes them for the options that take one.

# The word as the shell reads it: quotes and backslashes removed.
_velkor_dequote() {
  local word=$1 out='' quote='' char i
  for ((i = 0; i < ${#word}; i++)); do
    char=${word:i:1}
    if [[ -n $quote && $char == "$quote" ]]; then
      quote=''
    elif [[ $quote != "'" && $char == '\' ]]; then
      i=$((i + 1))
      out+=${word:i:1}
    elif [[ -z $quote && ($char == "'" || $char == '"') ]]; then
      quote=$char
    else
      out+=$char
    fi
  done
  printf '%s' "$out"
}

_velkor() {
  # Bash splits words at colons too ("4:3"), so the word typed so far and
  # the option before it are read from the line itself.
  local line=${COMP_LINE:0:COMP_POINT}
  local typed=${line##*[[:space:]]}
  local before=${line%"$typed"}
  before=${before%"${before##*[![:space:]]}"}
  local option=${before##*[[:space:]]}
  # A name with a quoted or escaped space is one of bash's own words.
  if [[ $option != -* ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    typed=${COMP_WORDS[COMP_CWORD]}
  fi
  local words=''
  case $option in
)";

constexpr std::string_view kTail = R"(  esac
  [[ -n $words ]] && mapfile -t COMPREPLY < <(compgen -W "$words" -- "$typed")
  # What bash replaces is only the part after the last colon.
  local kept=${typed%"${COMP_WORDS[COMP_CWORD]}"}
  [[ -n $kept ]] && COMPREPLY=("${COMPREPLY[@]#"$kept"}")
  return 0
}
complete -F _velkor velkor
)";

// Names of files or folders: bash quotes them, puts a slash after a folder
// and no space, as for its own names.
std::string namesOf(std::string_view kind) {
  return "compopt -o filenames 2>/dev/null\n      mapfile -t COMPREPLY < <(compgen -" + std::string(kind) +
         " -- \"$(_velkor_dequote \"$typed\")\")";
}

std::string joined(const std::vector<std::string>& names, std::string_view between) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : std::string(between)) + name;
  return out;
}

}  // namespace

std::string bashCompletion(const CommandLineTables& tables) {
  CLI::App app("", "velkor");
  ShowSettings settings;
  GivenOnCommandLine given;
  describeCommandLine(app, settings, given, tables);
  std::vector<std::string> names, files, folders, free;
  std::vector<std::pair<std::string, std::string>> choices;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    if (option->get_items_expected_max() == 0) continue;
    const std::string name = "--" + option->get_lnames().front();
    // A value name, and after a colon the labels of its checks: a fixed
    // set of values is "{a,b}".
    const std::string type = option->get_type_name();
    const std::string valueName = type.substr(0, type.find(':'));
    const std::size_t set = type.find(":{");
    if (valueName == "FILE") {
      files.push_back(name);
    } else if (valueName == "DIR") {
      folders.push_back(name);
    } else if (set != std::string::npos) {
      std::string values = type.substr(set + 2, type.find('}', set) - set - 2);
      for (char& c : values) {
        if (c == ',') c = ' ';
      }
      choices.emplace_back(name, values);
    } else {
      free.push_back(name);
    }
  }
  std::string script(kHead);
  for (const auto& [name, values] : choices) script += "    " + name + ") words='" + values + "' ;;\n";
  if (!folders.empty()) script += "    " + joined(folders, " | ") + ")\n      " + namesOf("d") + "\n      ;;\n";
  if (!files.empty()) script += "    " + joined(files, " | ") + ")\n      " + namesOf("f") + "\n      ;;\n";
  if (!free.empty()) script += "    " + joined(free, " | ") + ") ;;\n";
  script += "    *) [[ $typed == -* ]] && words='" + joined(names, " ") + "' ;;\n";
  script += kTail;
  return script;
}

}  // namespace velkor
