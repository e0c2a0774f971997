// Arbitrary bytes through the FIT decoder: it must answer messages or one error text, never crash or
// read past the buffer. Each input is also tried with its header's data size and both CRCs made
// right, so that the fuzzer reaches the record reader behind the checks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/fit/fit_decoder.hpp"

namespace {

namespace garmin = benthorix::computers::garmin;

void decode(std::span<const std::uint8_t> bytes) {
  const auto decoded = garmin::fit::decode_fit(bytes);
  if (!decoded) return;
  for (const auto& message : *decoded) {
    for (const auto& field : message.fields) (void)garmin::fit::find_field(message, field.name);
  }
}

void put_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode(std::span(data, size));
  if (size < 16 || data[0] < 12 || data[0] > size - 2) return 0;
  std::vector<std::uint8_t> fixed(data, data + size);
  const std::size_t header = fixed[0];
  const auto data_size = static_cast<std::uint32_t>(size - header - 2);
  for (int i = 0; i < 4; ++i) fixed[4 + i] = static_cast<std::uint8_t>(data_size >> (8 * i));
  fixed[8] = '.', fixed[9] = 'F', fixed[10] = 'I', fixed[11] = 'T';
  if (header >= 14) put_u16(fixed, 12, garmin::crc16(std::span(fixed).first(12)));
  put_u16(fixed, size - 2, garmin::crc16(std::span(fixed).first(size - 2)));
  decode(fixed);
  return 0;
}
