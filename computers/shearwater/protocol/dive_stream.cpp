/*
 * Unpacks dive replies into 32-byte log records and recognises two special notifications.
 * take_dive_reply drives the work: it unpacks a payload, appends the bytes to the carry, undoes
 * the XOR chain record by record and keeps the rest for the next call. Replies of one dive must
 * therefore arrive in order and on the same stream.
 */
#include "computers/shearwater/protocol/dive_stream.hpp"

#include <algorithm>

#include "computers/shearwater/log_record.hpp"

namespace benthorix::computers::shearwater {

Bytes unpack_log_block(std::span<const std::uint8_t> payload) {
  Bytes out;
  const std::size_t bits = payload.size() * 8;
  const auto bit_at = [&](std::size_t i) { return (payload[i / 8] >> (7 - i % 8)) & 1U; };
  for (std::size_t at = 0; at + 9 <= bits; at += 9) {
    unsigned value = 0;
    for (std::size_t k = 1; k < 9; ++k) value = (value << 1) | bit_at(at + k);
    if (bit_at(at) == 1) {
      out.push_back(static_cast<std::uint8_t>(value));
    } else {
      // The value is a run length: 7F 80 starts with 0 and then 255, giving 255 zero bytes.
      out.insert(out.end(), value, std::uint8_t{0});
    }
  }
  return out;
}

bool is_end_marker(std::span<const std::uint8_t> notification) {
  const std::size_t m = notification.size();
  return m >= 3 && notification[m - 3] == 0x77 && notification[m - 2] == 0x00 && notification[m - 1] == 0xC0;
}

bool is_skip_pattern(std::span<const std::uint8_t> notification) {
  static constexpr std::uint8_t kPattern[] = {0x01, 0xFF, 0x04, 0x00, 0x75, 0x10, 0x82};
  if (notification.size() < 7) return false;
  return std::search(notification.begin(), notification.end(), std::begin(kPattern), std::end(kPattern)) !=
         notification.end();
}

void take_dive_reply(LogRecordStream& stream, std::span<const std::uint8_t> raw_reply) {
  const auto payload = decode_offset_reply(raw_reply);
  if (!payload) return;
  const Bytes unpacked = unpack_log_block(*payload);
  stream.carry.insert(stream.carry.end(), unpacked.begin(), unpacked.end());
  std::size_t used = 0;
  while (stream.carry.size() - used >= 32) {
    std::array<std::uint8_t, 32> record{};
    // The key is the previous record after decoding. It starts as zeros, so the first record
    // passes unchanged, and an all-zero raw record repeats its predecessor.
    for (std::size_t i = 0; i < 32; ++i) record[i] = stream.carry[used + i] ^ stream.previous_record[i];
    used += 32;
    stream.previous_record = record;
    // Only sets the flag; whole records behind this one are still decoded.
    if (record[0] == 0xFF) stream.is_final_seen = true;
    stream.decoded_records.push_back(decode_shearwater_log(record));
  }
  stream.carry.erase(stream.carry.begin(), stream.carry.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace benthorix::computers::shearwater
