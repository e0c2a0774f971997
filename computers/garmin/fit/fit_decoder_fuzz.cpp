// Arbitrary bytes through the FIT decoder: it must answer messages or one error text, never crash or
// read past the buffer. Each input is also tried mended, to reach the record reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/fit/fit_decoder.hpp"
#include "computers/garmin/fit/fit_fuzz_input.hpp"

namespace {

namespace fit = benthorix::computers::garmin::fit;

void decode(std::span<const std::uint8_t> bytes) {
  const auto decoded = fit::decode_fit(bytes);
  if (!decoded) return;
  for (const auto& message : *decoded) {
    for (const auto& field : message.fields) (void)fit::find_field(message, field.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode(std::span(data, size));
  if (const auto mended = fit::mended_fit_input(std::span(data, size))) decode(*mended);
  return 0;
}
