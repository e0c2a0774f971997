// The sanitizer canary: a planted out-of-bounds read on the input "canary". Its short run in the
// test suite must fail; if it passes, the fuzz build has lost its sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> copy(data, data + size);
  if (size == 6 && std::memcmp(data, "canary", 6) == 0) {
    volatile std::uint8_t past_the_end = copy.data()[size + 10];
    (void)past_the_end;
  }
  return 0;
}
