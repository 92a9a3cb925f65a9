#include "app/options/option_list.h"

namespace velkor {

std::string withDefault(std::string_view description, std::string_view value) {
  return std::string(description) + " (default: " + std::string(value) + ")";
}

OptionRefused::OptionRefused(std::string_view option, const std::string& message)
    : std::runtime_error(std::string(option) + ": " + message), option_(option), message_(message) {}

}  // namespace velkor
