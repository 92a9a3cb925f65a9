// libFuzzer target: the command line's key-script and frame-range parsers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velkor::fuzz::checkCommandLineInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
