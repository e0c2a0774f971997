#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "computers/shearwater/protocol/framing.hpp"

// The dive-log record stream: 9-bit token unpacking, the carry of partial records between replies
// and the XOR chain. Pure: no Asio, so the fuzz build compiles these files alone.
namespace benthorix::computers::shearwater {

// The payload as 9-bit tokens, most significant bit first: 1 + v is the byte v, 0 + v is v zero
// bytes. A final piece under 9 bits is ignored. Never fails.
Bytes unpack_log_block(std::span<const std::uint8_t> payload);

// A notification whose last three bytes are 77 00 C0.
bool is_end_marker(std::span<const std::uint8_t> notification);
// A notification of 7 or more bytes holding 01 FF 04 00 75 10 82 anywhere.
bool is_skip_pattern(std::span<const std::uint8_t> notification);

// The state of one dive transfer.
struct LogRecordStream {
  ReplyAssembler reply;
  Bytes carry;                                   // unpacked bytes short of a whole record
  std::array<std::uint8_t, 32> previous_record{};  // the last decoded record: the next one's XOR key
  bool is_final_seen = false;
  bool is_end_seen = false;
  std::uint8_t block_number = 1;
  std::vector<nlohmann::json> decoded_records;
};

// One complete raw reply into the stream: the offset reading (a frame of 6 bytes or fewer is
// dropped), unpacking, the carry, the XOR with the previous decoded record, and the decoder.
void take_dive_reply(LogRecordStream& stream, std::span<const std::uint8_t> raw_reply);

}  // namespace benthorix::computers::shearwater
