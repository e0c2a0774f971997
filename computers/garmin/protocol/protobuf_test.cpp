/*
 * Checks the protobuf reader and writer against bytes written by hand, so a change in the encoding
 * shows as a different byte or cursor position. The read tests put a ProtobufReader over a local
 * buffer and look at the result and, for varints, at how far `at` moved. The write test compares
 * whole encodings, one of them nested in field 43.
 */
#include "computers/garmin/protocol/protobuf.hpp"

#include <gtest/gtest.h>

namespace benthorix::computers::garmin::protocol {
namespace {

TEST(ReadVarint, TakesAtMostTenBytesAndOnlyBit63FromTheLast) {
  struct Case {
    Bytes bytes;
    std::optional<std::uint64_t> value;
    std::size_t consumed;
  };
  const Bytes nine_ff(9, 0xFF);
  Bytes max = nine_ff;
  max.push_back(0x01);
  Bytes too_big = nine_ff;
  too_big.push_back(0x02);
  Bytes continued = nine_ff;
  continued.push_back(0x81);
  // Each byte adds 7 bits, lowest first: 0xAC 0x02 is 44 + 2 * 128 = 300, and the 0x77 behind it
  // stays unread. Nine 0xFF bytes fill bits 0 to 62. A failed read moves the cursor too, so
  // `consumed` is checked for those cases as well.
  const Case cases[] = {
      {{0x00}, 0, 1},
      {{0x96, 0x01}, 150, 2},
      {{0xAC, 0x02, 0x77}, 300, 2},
      {max, UINT64_MAX, 10},
      {too_big, std::nullopt, 10},
      {continued, std::nullopt, 10},
      {{0x80, 0x80}, std::nullopt, 2},
      {{}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    ProtobufReader reader{c.bytes};
    EXPECT_EQ(read_varint(reader), c.value);
    EXPECT_EQ(reader.at, c.consumed);
  }
}

TEST(ReadProtobufField, ReadsTheFourWireTypesAndStopsAtDamage) {
  const Bytes message = {0x08, 0x96, 0x01,                          // 1: varint 150
                         0x11, 1, 2, 3, 4, 5, 6, 7, 8,              // 2: fixed64
                         0x1A, 0x02, 0xAA, 0xBB,                    // 3: bytes
                         0x25, 0x78, 0x56, 0x34, 0x12,              // 4: fixed32
                         0x2B,                                      // 5: wire type 3, refused
                         0x08, 0x01};
  ProtobufReader reader{message};
  // The stored fields hold views into `message`, which has to outlive them.
  std::vector<ProtobufField> fields;
  while (auto field = read_protobuf_field(reader)) fields.push_back(*field);
  // The key 0x2B (5 << 3 | 3) ends the loop, so the well-formed field behind it is not read.
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].number, 1u);
  EXPECT_EQ(fields[0].value, 150u);
  EXPECT_EQ(fields[1].value, 0x0807060504030201u);
  EXPECT_EQ(Bytes(fields[2].bytes.begin(), fields[2].bytes.end()), (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(field_number_value(fields[2]), 0u);
  EXPECT_EQ(fields[3].value, 0x12345678u);
}

TEST(ReadProtobufField, RefusesFieldZeroHugeKeysAndOverlongBytes) {
  // In the huge key the fifth byte puts 0x10 at bit 28, which is exactly 2^32.
  const Bytes cases[] = {
      {0x00, 0x01},                          // field 0
      {0x80, 0x80, 0x80, 0x80, 0x10, 0x00},  // key 2^32
      {0x0A, 0x05, 0x01},                    // length past the end
      {0x09, 0x01, 0x02},                    // fixed64 short
      {0x0D, 0x01},                          // fixed32 short
  };
  for (const auto& bytes : cases) {
    ProtobufReader reader{bytes};
    EXPECT_FALSE(read_protobuf_field(reader).has_value());
  }
}

TEST(WriteProtobufField, UsesATwoByteKeyFromField16) {
  // A key is number << 3 | 2: field 15 gives 122, one byte, while 16 gives 130, which needs two
  // (0x82 0x01).
  Bytes out;
  write_protobuf_field(out, 15, Bytes{0x01});
  write_protobuf_field(out, 16, Bytes{});
  EXPECT_EQ(out, (Bytes{0x7A, 0x01, 0x01, 0x82, 0x01, 0x00}));
  // 43 << 3 | 2 is 346, written 0xDA 0x02; the 4 counts the inner key, the inner length and the
  // two value bytes.
  EXPECT_EQ(wrap_in_field43(9, Bytes{0x10, 0x64}), (Bytes{0xDA, 0x02, 0x04, 0x4A, 0x02, 0x10, 0x64}));
  Bytes long_value(200, 0x11);
  Bytes prefixed;
  // A length of 200 no longer fits in 7 bits: 72 | 0x80 is 0xC8, then 1 for the remaining 128.
  write_protobuf_field(prefixed, 1, long_value);
  EXPECT_EQ(prefixed[1], 0xC8);
  EXPECT_EQ(prefixed[2], 0x01);
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
