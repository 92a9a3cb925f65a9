// The CLI11 side of decimal numbers, apart from parseDecimal so that what
// parses numbers without a command line (the key scripts of the browser
// page) links without CLI11.
#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>

#include "app/cli/values/decimal.h"

namespace velkor {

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
