/*
 * Checks token unpacking, the two notification patterns and the record chain across replies. Two
 * helpers do the computer's side: literal_tokens packs bytes into 9-bit tokens and frame_of wraps
 * them as a raw reply, so tests can state records as plain bytes and feed them to take_dive_reply.
 */
#include "computers/shearwater/protocol/dive_stream.hpp"

#include <gtest/gtest.h>

namespace benthorix::computers::shearwater {
namespace {

// A raw reply frame around `payload`, SLIP-escaped.
Bytes frame_of(const Bytes& payload) {
  Bytes raw(6 + payload.size() + 1, 0x00);
  raw[0] = 0x01;
  raw[1] = 0xFF;
  raw[2] = 0x02;
  raw[4] = 0x02;
  // Back to the bare header: escaping can lengthen the payload, so its bytes are appended one at a
  // time.
  raw.resize(6);
  for (const std::uint8_t byte : payload) {
    if (byte == 0xC0 || byte == 0xDB) {
      raw.push_back(0xDB);
      raw.push_back(byte == 0xC0 ? 0xDC : 0xDD);
    } else {
      raw.push_back(byte);
    }
  }
  raw.push_back(0xC0);
  return raw;
}

// The packed form of `bytes` as literal tokens only (1 + 8 bits each), zero-padded.
Bytes literal_tokens(const Bytes& bytes) {
  Bytes out;
  unsigned accumulator = 0;
  int filled = 0;
  for (const std::uint8_t byte : bytes) {
    // 0x100 is the leading 1 that marks a literal. At most 7 bits wait from earlier bytes, so 16
    // bits are the most held at once.
    accumulator = (accumulator << 9) | 0x100U | byte;
    filled += 9;
    while (filled >= 8) {
      out.push_back(static_cast<std::uint8_t>(accumulator >> (filled - 8)));
      filled -= 8;
    }
    // Drops the bits already written, leaving only the ones still waiting.
    accumulator &= (1U << filled) - 1;
  }
  // Padding adds at most 7 zero bits, too few for a token, so unpacking ignores them.
  if (filled > 0) out.push_back(static_cast<std::uint8_t>(accumulator << (8 - filled)));
  return out;
}

TEST(UnpackLogBlock, NineBitTokensMostSignificantBitFirst) {
  // The first nine bits are 1 and 0x41, a literal; the next nine are 0 and 3, a run of three
  // zeros. Six bits remain and are ignored.
  EXPECT_EQ(unpack_log_block(Bytes{0xA0, 0x80, 0xC0}), (Bytes{0x41, 0x00, 0x00, 0x00}));
  EXPECT_EQ(unpack_log_block(Bytes{0x00, 0x00}), Bytes{});  // a run of 0 zeros, then 7 ignored bits
  EXPECT_EQ(unpack_log_block(Bytes{0x7F, 0x80}), Bytes(255, 0x00));
  EXPECT_EQ(unpack_log_block(Bytes{0xFF}), Bytes{});  // under 9 bits
  const Bytes bytes = {0x01, 0xFF, 0xC0, 0x7E};
  EXPECT_EQ(unpack_log_block(literal_tokens(bytes)), bytes);
}

TEST(NotificationRules, EndMarkerAndSkipPattern) {
  EXPECT_TRUE(is_end_marker(Bytes{0x00, 0x00, 0x77, 0x00, 0xC0}));
  EXPECT_TRUE(is_end_marker(Bytes{0x77, 0x00, 0xC0}));
  EXPECT_FALSE(is_end_marker(Bytes{0x00, 0xC0}));
  // The marker counts only at the very end, so one more byte after C0 breaks it.
  EXPECT_FALSE(is_end_marker(Bytes{0x77, 0x00, 0xC0, 0x00}));
  EXPECT_TRUE(is_skip_pattern(Bytes{0x01, 0xFF, 0x04, 0x00, 0x75, 0x10, 0x82}));
  EXPECT_TRUE(is_skip_pattern(Bytes{0x00, 0x00, 0x01, 0xFF, 0x04, 0x00, 0x75, 0x10, 0x82, 0x41, 0xC0}));
  EXPECT_FALSE(is_skip_pattern(Bytes{0x01, 0xFF, 0x04, 0x00, 0x75, 0x10}));
}

TEST(TakeDiveReply, RecordsSpanRepliesAndChainOnTheDecodedRecord) {
  LogRecordStream stream;
  Bytes first(32, 0x00);
  first[0] = 0x01;
  first[2] = 0x64;  // depth 100
  Bytes forty = first;
  forty.insert(forty.end(), 8, 0x00);  // the second raw record's first 8 bytes: all zero
  take_dive_reply(stream, frame_of(literal_tokens(forty)));
  ASSERT_EQ(stream.decoded_records.size(), 1u);
  EXPECT_EQ(stream.carry.size(), 8u);
  EXPECT_EQ(stream.decoded_records[0]["depth"], 100);
  // These 24 bytes complete the 8 carried ones to a second record of 32.
  take_dive_reply(stream, frame_of(literal_tokens(Bytes(24, 0x00))));
  ASSERT_EQ(stream.decoded_records.size(), 2u);
  EXPECT_TRUE(stream.carry.empty());
  EXPECT_EQ(stream.decoded_records[1], stream.decoded_records[0]);  // all-zero raw: the same record again
  EXPECT_FALSE(stream.is_final_seen);
  // A final record: FF ^ 01 in byte 0.
  Bytes final_raw(32, 0x00);
  // The previous record has 01 in byte 0, and FE ^ 01 gives the FF that sets the final flag.
  final_raw[0] = 0xFE;
  final_raw[2] = 0x64;  // undoes the depth byte of the key
  take_dive_reply(stream, frame_of(literal_tokens(final_raw)));
  EXPECT_TRUE(stream.is_final_seen);
  EXPECT_EQ(stream.decoded_records.back()["log_type"], 255);
}

TEST(TakeDiveReply, AFrameOfSixRawBytesIsDropped) {
  LogRecordStream stream;
  take_dive_reply(stream, Bytes{0x01, 0xFF, 0x01, 0x00, 0x00, 0xC0});
  EXPECT_TRUE(stream.carry.empty());
  EXPECT_TRUE(stream.decoded_records.empty());
}

}  // namespace
}  // namespace benthorix::computers::shearwater
