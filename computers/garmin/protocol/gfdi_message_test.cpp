/*
 * Pins the exact bytes of GFDI messages, COBS frames and reply payloads, and the error text for
 * each way a frame can be refused. Encoders are compared with literal bytes as well as decoded
 * again, so a mistake shared by both directions would still show. Frames for the failure cases are
 * built correctly first and then damaged in one place, which makes the order of the checks
 * visible.
 */
#include "computers/garmin/protocol/gfdi_message.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "computers/garmin/crc16.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

TEST(GfdiMessage, KindTableRoundTrips) {
  for (const auto& row : kGfdiKindIds) {
    EXPECT_EQ(gfdi_kind_of(row.id), row.kind) << row.id;
    // The raw id 1 must be ignored, because every kind in the table has its own id.
    EXPECT_EQ(gfdi_id_of(row.kind, 1), row.id);
  }
  // 5020 lies inside the table's range but has no row; 4999 and 5102 lie just outside either end.
  EXPECT_EQ(gfdi_kind_of(5020), GfdiMessageKind::Other);
  EXPECT_EQ(gfdi_kind_of(4999), GfdiMessageKind::Other);
  EXPECT_EQ(gfdi_kind_of(5102), GfdiMessageKind::Other);
  EXPECT_EQ(gfdi_id_of(GfdiMessageKind::Other, 5020), 5020);
  EXPECT_EQ(static_cast<int>(GfdiMessageKind::Other), 13);
}

TEST(GfdiMessage, EmptyPayloadGivesTheSixByteMessage) {
  const Bytes message = build_gfdi_message(GfdiMessageKind::Message5031, 0, {});
  // 06 00 is the total length and A7 13 is 5031 (0x13A7), both low byte first; the last two bytes
  // are the CRC.
  EXPECT_EQ(message, (Bytes{0x06, 0x00, 0xA7, 0x13, 0x3B, 0x75}));
  const std::uint16_t crc = crc16(std::span(message).first(4));
  EXPECT_EQ(message[4], crc & 0xFF);
  EXPECT_EQ(message[5], crc >> 8);
}

TEST(GfdiMessage, CobsVectors) {
  EXPECT_EQ(cobs_frame({}), (Bytes{0x00, 0x01, 0x00}));
  Bytes zero_free(254);
  // Gives 1 to 254, never zero, so the input fills exactly one 0xFF block.
  for (std::size_t i = 0; i < zero_free.size(); ++i) zero_free[i] = static_cast<std::uint8_t>(i % 255 + 1);
  Bytes expected = {0x00, 0xFF};
  expected.insert(expected.end(), zero_free.begin(), zero_free.end());
  // The full block opens another, which stays empty and is written as 01 before the closing
  // delimiter.
  expected.insert(expected.end(), {0x01, 0x00});
  const Bytes framed = cobs_frame(zero_free);
  EXPECT_EQ(framed, expected);
  // The reserve is exactly the 258 bytes this frame needs, so the buffer should never have to
  // grow.
  EXPECT_EQ(framed.capacity(), zero_free.size() + zero_free.size() / 254 + 3);
  EXPECT_EQ(cobs_decode(std::span(framed).subspan(1, framed.size() - 2)), zero_free);

  const Bytes with_zeros = {0x00, 0x11, 0x00, 0x00, 0x22, 0x00};
  const Bytes encoded = cobs_frame(with_zeros);
  // Each zero closes a block: 01 for the leading zero, 02 11 for 11 00, 01 for the second zero of
  // the pair, 02 22 for 22 00, and 01 for the empty end.
  EXPECT_EQ(encoded, (Bytes{0x00, 0x01, 0x02, 0x11, 0x01, 0x02, 0x22, 0x01, 0x00}));
  EXPECT_EQ(cobs_decode(std::span(encoded).subspan(1, encoded.size() - 2)), with_zeros);

  EXPECT_EQ(cobs_decode(Bytes{0x02, 0x11, 0x00, 0x01}), std::unexpected("COBS: zero code byte inside a frame"));
  // Code 05 claims four data bytes, but two follow.
  EXPECT_EQ(cobs_decode(Bytes{0x05, 0x11, 0x22}), std::unexpected("COBS: truncated frame"));
}

TEST(GfdiMessage, ChecksOfADecodedFrame) {
  const Bytes good = build_gfdi_message(GfdiMessageKind::Message5101, 0, Bytes{1, 2, 3});
  const auto message = read_gfdi_message(good);
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(*message, (GfdiMessage{GfdiMessageKind::Message5101, 5101, {1, 2, 3}}));

  EXPECT_EQ(read_gfdi_message(Bytes{5, 0, 1, 2, 3}), std::unexpected("GFDI frame too short: 5 bytes"));
  Bytes wrong_length = build_gfdi_message(GfdiMessageKind::Response, 0, Bytes{9, 9});
  // The CRC is now stale too, yet the length error is reported because that check runs first.
  wrong_length[0] = 9;
  EXPECT_EQ(read_gfdi_message(wrong_length), std::unexpected("GFDI length mismatch: header says 9, buffer is 8"));
  Bytes wrong_crc = good;
  wrong_crc.back() ^= 0x01;
  // The last byte is the high half of the CRC, so flipping its lowest bit changes the value by
  // 0x0100; the same XOR recovers the computed CRC.
  const unsigned stored = wrong_crc[wrong_crc.size() - 2] | (wrong_crc.back() << 8);
  EXPECT_EQ(read_gfdi_message(wrong_crc),
            std::unexpected(fmt::format("GFDI CRC mismatch: expected {:#06x}, computed {:#06x}", stored,
                                        stored ^ 0x0100)));
  EXPECT_EQ(fmt::format("{:#06x}", 0xab), "0x00ab");
}

TEST(GfdiMessage, CompactIdsOnReceive) {
  const auto with_id = [](std::uint8_t low, std::uint8_t high) {
    // A correct length and CRC leave the two id bytes as the only variable.
    Bytes frame = {6, 0, low, high};
    const std::uint16_t crc = crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return read_gfdi_message(frame);
  };
  EXPECT_EQ(with_id(0x65, 0x80)->id, 5101);
  EXPECT_EQ(with_id(0x65, 0x80)->kind, GfdiMessageKind::Message5101);
  // Only the top bit of the high byte matters, so FF reads like 80.
  EXPECT_EQ(with_id(0x65, 0xFF)->id, 5101);
  EXPECT_EQ(with_id(0x9C, 0x13)->id, 5020);
  EXPECT_EQ(with_id(0x9C, 0x13)->kind, GfdiMessageKind::Other);
}

TEST(GfdiMessage, ReplyBodies) {
  EXPECT_EQ(build_echo_reply(0x04030201), (Bytes{0xED, 0x13, 0, 0, 0, 0x01, 0x02, 0x03, 0x04}));
  const Bytes time = build_current_time_reply(fit_epoch_seconds(std::chrono::system_clock::time_point(
      std::chrono::seconds(631065600))));
  ASSERT_EQ(time.size(), 23u);
  EXPECT_EQ(time, (Bytes{0xBC, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fit_epoch_seconds(std::chrono::system_clock::time_point(std::chrono::seconds(631065601))), 1u);
  EXPECT_EQ(fit_epoch_seconds(std::chrono::system_clock::time_point(std::chrono::seconds(5))), 0u);
  // Covers both inclusive ends, 100 and 199, and the versions just outside them.
  for (const auto& [version, last] : {std::pair{99, 0}, {150, 1}, {200, 0}, {100, 1}, {199, 1}}) {
    const Bytes reply = build_device_information_reply(static_cast<std::uint16_t>(version));
    ASSERT_EQ(reply.size(), 54u);
    EXPECT_EQ(reply.back(), last) << version;
  }
  const Bytes reply = build_device_information_reply(150);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 17),
            (Bytes{0xA0, 0x13, 0, 150, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x6F, 0x1E, 0xFF, 0xFF, 9, 'B'}));
  // The third text's length byte sits at 15 + 10 + 10 = 35, its 17 characters fill 36 to 52, and
  // the flag is at 53.
  EXPECT_EQ(std::string(reply.begin() + 36, reply.begin() + 53), "Benthorix Desktop");
  EXPECT_EQ(reply[35], 17);
  EXPECT_EQ(build_acknowledgement(GfdiMessageKind::Message5050, 0), (Bytes{0xBA, 0x13, 0x00}));
  EXPECT_EQ(build_acknowledgement(GfdiMessageKind::Other, 5020), (Bytes{0x9C, 0x13, 0x00}));
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
