#include "app/cli/value_checks.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "app/cli/near_miss.h"
#include "app/quoting/quoted.h"
#include "app/values/decimal.h"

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

CLI::Validator decimalIn(std::uint64_t lowest, std::uint64_t highest) {
  return CLI::Validator(
      [lowest, highest](std::string& value) -> std::string {
        try {
          value = std::to_string(parseDecimal(value, lowest, highest));
        } catch (const std::invalid_argument& error) {
          return error.what();
        }
        return {};
      },
      "", "DECIMAL");
}

}  // namespace velkor
