// Notification bytes from a dive computer through the SLIP decoder, the reply reassembly (over the
// splits the input chooses) and both reply readings; and the outbound frame round trip.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/shearwater/protocol/framing.hpp"

namespace shearwater = benthorix::computers::shearwater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  (void)shearwater::slip_decode(input);
  (void)shearwater::decode_strict_reply(input);
  (void)shearwater::decode_offset_reply(input);

  // Each notification is a length byte (mod 24) followed by that many bytes.
  shearwater::ReplyAssembler reply;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = data[at] % 24;
    ++at;
    const std::size_t taken = length < size - at ? length : size - at;
    reply.add_notification(input.subspan(at, taken));
    at += taken;
    if (reply.is_complete()) {
      const auto raw = reply.take();
      (void)shearwater::decode_strict_reply(raw);
      (void)shearwater::decode_offset_reply(raw);
    }
  }

  // Decoding the frame of any command gives back the header and the command.
  const auto frame = shearwater::encode_shearwater_frame(input);
  const auto decoded = shearwater::slip_decode(frame);
  if (frame.empty() || frame.back() != shearwater::kSlipEnd || decoded.size() != size + 6) __builtin_trap();
  const std::uint8_t header[] = {0x01, 0x00, 0xFF, 0x01, static_cast<std::uint8_t>((size + 1) % 256), 0x00};
  for (std::size_t i = 0; i < 6; ++i) {
    if (decoded[i] != header[i]) __builtin_trap();
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (decoded[i + 6] != data[i]) __builtin_trap();
  }
  return 0;
}
