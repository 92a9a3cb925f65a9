/*
 * Builds the error's text, with no leading colon when the option is empty.
 */
#include "app/front_end/front_end.h"

namespace velkor {

ShowError::ShowError(const std::string& option, const std::string& message)
    : std::runtime_error(option.empty() ? message : option + ": " + message), option_(option) {}

}  // namespace velkor
