// libFuzzer target: the song compiler's input, song text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velkor::fuzz::checkSongTextInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
