// Reply frames from a dive computer (a length byte, then that many bytes, repeated) through the dive
// stream: the offset reading, the token unpacker, the carry, the XOR chain and the record decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/shearwater/protocol/dive_stream.hpp"

namespace shearwater = benthorix::computers::shearwater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  shearwater::LogRecordStream stream;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = data[at] % 64;
    ++at;
    const std::size_t taken = length < size - at ? length : size - at;
    const auto notification = input.subspan(at, taken);
    at += taken;
    (void)shearwater::is_end_marker(notification);
    (void)shearwater::is_skip_pattern(notification);
    shearwater::take_dive_reply(stream, notification);
    if (stream.carry.size() >= 32) __builtin_trap();  // whole records never stay in the carry
  }
  return 0;
}
