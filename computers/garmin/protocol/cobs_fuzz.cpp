// COBS over arbitrary bytes: decoding never fails on our own encoding and gives the input back, and
// decoding arbitrary frames answers bytes or one error text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/protocol/gfdi_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace protocol = benthorix::computers::garmin::protocol;
  const std::span input(data, size);
  const auto framed = protocol::cobs_frame(input);
  if (framed.size() > size + size / 254 + 3 || framed.front() != 0 || framed.back() != 0) __builtin_trap();
  for (std::size_t i = 1; i + 1 < framed.size(); ++i) {
    if (framed[i] == 0) __builtin_trap();
  }
  const auto decoded = protocol::cobs_decode(std::span(framed).subspan(1, framed.size() - 2));
  if (!decoded || !std::equal(decoded->begin(), decoded->end(), input.begin(), input.end())) __builtin_trap();
  (void)protocol::cobs_decode(input);
  return 0;
}
