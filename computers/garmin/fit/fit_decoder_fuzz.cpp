// Arbitrary bytes through the FIT decoder: it must answer messages or one error text, never crash or
// read past the buffer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/fit/fit_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fit = benthorix::computers::garmin::fit;
  const auto decoded = fit::decode_fit(std::span(data, size));
  if (decoded) {
    for (const auto& message : *decoded) {
      for (const auto& field : message.fields) (void)fit::find_field(message, field.name);
    }
  }
  return 0;
}
