#include "app/cli/choice_option.h"

#include <algorithm>
#include <optional>

#include "app/cli/near_miss.h"
#include "app/quoting/quoted.h"

namespace velkor {

CLI::Validator oneOf(std::vector<std::string> words) {
  std::string label = "{";
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    label += (i > 0 ? "," : "") + words[i];
    list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  }
  label += "}";
  return CLI::Validator(
      [words, list](std::string& value) -> std::string {
        if (std::find(words.begin(), words.end(), value) != words.end()) return {};
        std::string said = shellQuoted(value) + " is none of " + list;
        if (const std::optional<std::string> meant = nearMiss(value, words)) said += "; did you mean " + *meant + "?";
        return said;
      },
      label);
}

}  // namespace velkor
