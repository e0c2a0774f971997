/*
 * Pins the wire format with byte-exact examples: encoding, SLIP decoding, hex text, reassembly
 * from notifications and the two readings of a complete reply. Most tests walk a table of cases
 * and attach a name or hex dump to each check, so a failure shows which row broke. No link or
 * clock is needed, since the functions work on plain byte buffers.
 */
#include "computers/shearwater/protocol/framing.hpp"

#include <gtest/gtest.h>

#include "computers/shearwater/hex_string.hpp"

namespace benthorix::computers::shearwater {
namespace {

// One row of the encoding table: the label shown on failure, the bare command, and the full frame
// expected on the wire.
struct FrameCase {
  const char* name;
  Bytes command;
  Bytes frame;
};

TEST(ShearwaterFrame, EncodesTheHeaderTheCommandAndOneTerminator) {
  // The rows for blocks 192 and 219 matter most: their numbers equal C0 and DB, so the command
  // byte grows to two bytes while the length byte stays 03, because it counts the command before
  // escaping.
  const FrameCase cases[] = {
      {"EndTransfer", {0x37}, {0x01, 0x00, 0xFF, 0x01, 0x02, 0x00, 0x37, 0xC0}},
      {"RequestBlock 1", {0x36, 0x01}, {0x01, 0x00, 0xFF, 0x01, 0x03, 0x00, 0x36, 0x01, 0xC0}},
      {"manifest InitTransfer",
       {0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00},
       {0x01, 0x00, 0xFF, 0x01, 0x08, 0x00, 0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00, 0xC0}},
      {"RequestBlock 192", {0x36, 0xC0}, {0x01, 0x00, 0xFF, 0x01, 0x03, 0x00, 0x36, 0xDB, 0xDC, 0xC0}},
      {"RequestBlock 219", {0x36, 0xDB}, {0x01, 0x00, 0xFF, 0x01, 0x03, 0x00, 0x36, 0xDB, 0xDD, 0xC0}},
      {"empty command", {}, {0x01, 0x00, 0xFF, 0x01, 0x01, 0x00, 0xC0}},
  };
  for (const FrameCase& c : cases) EXPECT_EQ(encode_shearwater_frame(c.command), c.frame) << c.name;
}

TEST(ShearwaterFrame, TheLengthByteWrapsAndIsEscapedLikeAnyOther) {
  EXPECT_EQ(encode_shearwater_frame(Bytes(255, 0x11))[4], 0x00);  // (255 + 1) mod 256
  // 0xBF is 191 bytes, so the length byte is 192 = C0 and goes out as DB DC. The 0xDA case below
  // works the same way: 218 + 1 = 219 = DB, sent as DB DD.
  const Bytes length_c0 = encode_shearwater_frame(Bytes(0xBF, 0x11));
  // Offsets 4 to 6 hold the two-byte escaped length and then the last header byte, which shows
  // that the header shifts by one.
  EXPECT_EQ(Bytes(length_c0.begin() + 4, length_c0.begin() + 7), (Bytes{0xDB, 0xDC, 0x00}));
  const Bytes length_db = encode_shearwater_frame(Bytes(0xDA, 0x11));
  EXPECT_EQ(Bytes(length_db.begin() + 4, length_db.begin() + 7), (Bytes{0xDB, 0xDD, 0x00}));
}

TEST(SlipDecode, FollowsItsFourRules) {
  // In order: an escaped C0 with bytes dropped after the terminator, an escaped DB, an escape
  // before an ordinary byte, a dangling escape, a leading terminator and empty input.
  const struct {
    Bytes raw;
    Bytes decoded;
  } cases[] = {
      {{0x41, 0xDB, 0xDC, 0x42, 0xC0, 0x43}, {0x41, 0xC0, 0x42}},
      {{0xDB, 0xDD}, {0xDB}},
      {{0xDB, 0x41}, {0x41}},
      {{0x41, 0xDB}, {0x41}},
      {{0xC0, 0x41}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(slip_decode(c.raw), c.decoded) << hex_dump(c.raw);
}

TEST(HexText, DumpIsSpacedAndStringIsPlainLowerCase) {
  const Bytes bytes = {0x35, 0x00, 0x34, 0xE0, 0x00, 0x00, 0x00};
  EXPECT_EQ(hex_dump(bytes), "35 00 34 e0 00 00 00");
  EXPECT_EQ(hex_string(bytes), "350034e0000000");
  EXPECT_EQ(hex_dump(Bytes{}), "");
  EXPECT_EQ(hex_string(Bytes{}), "");
  EXPECT_EQ(hex_string(Bytes{0x0A, 0xB0, 0x01}), "0ab001");
}

TEST(ReplyAssembler, TakesBytesFromOffsetTwoAndCompletesOnlyOnAFinalC0) {
  ReplyAssembler reply;
  // A 20-byte notification loses its first two bytes and adds 18.
  Bytes first(20, 0x11);
  reply.add_notification(first);
  EXPECT_EQ(reply.raw().size(), 18u);
  EXPECT_FALSE(reply.is_complete());
  reply.add_notification(Bytes{0x00, 0x01});
  EXPECT_EQ(reply.raw().size(), 18u);
  EXPECT_FALSE(reply.is_complete());
  // Seven bytes add five, so the total is 18 + 5 = 23, and the last of them is the C0 that
  // completes the reply.
  reply.add_notification(Bytes{0x00, 0x02, 0x22, 0x22, 0x22, 0x22, 0xC0});
  EXPECT_EQ(reply.raw().size(), 23u);
  EXPECT_TRUE(reply.is_complete());
  EXPECT_EQ(reply.take().size(), 23u);
  EXPECT_TRUE(reply.raw().empty());

  // Also shows that the assembler can be used again after take(): the buffer now starts afresh
  // with 01 FF C0 05.
  reply.add_notification(Bytes{0x00, 0x00, 0x01, 0xFF, 0xC0, 0x05});
  EXPECT_FALSE(reply.is_complete());  // a C0 followed by more bytes
  reply.add_notification(Bytes{0x00, 0x00, 0xC0});
  EXPECT_TRUE(reply.is_complete());
  reply.take();
  // The buffer is empty again here, so the two short notifications would complete it if their C0
  // were counted.
  reply.add_notification(Bytes{0xC0});
  reply.add_notification(Bytes{0x00, 0xC0});
  EXPECT_FALSE(reply.is_complete());  // short notifications add nothing
}

TEST(ReplyReadings, TheStrictReadingChecksBytesZeroOneAndThree) {
  const struct {
    const char* name;
    Bytes raw;
    // An empty payload and a bad frame are different results, so the expected value is optional.
    std::optional<Bytes> payload;  // nothing: a bad frame
  } cases[] = {
      {"good", {0x01, 0xFF, 0x02, 0x00, 0x02, 0x00, 0x41, 0x42, 0xC0}, Bytes{0x41, 0x42}},
      {"any byte 2", {0x01, 0xFF, 0xC0, 0x00, 0x02, 0x00, 0x41, 0xC0}, Bytes{}},  // decoding stops at the C0
      {"any byte 2 (plain)", {0x01, 0xFF, 0x7E, 0x00, 0x02, 0x00, 0x41, 0xC0}, Bytes{0x41}},
      {"byte 3 not 00", {0x01, 0xFF, 0x05, 0x01, 0x02, 0x00, 0x41, 0xC0}, std::nullopt},
      {"byte 1 FE", {0x01, 0xFE, 0x05, 0x00, 0x02, 0x00, 0x41, 0xC0}, std::nullopt},
      {"five bytes", {0x01, 0xFF, 0x05, 0x00, 0xC0}, std::nullopt},
      {"six decoded bytes", {0x01, 0xFF, 0x05, 0x00, 0x02, 0x00, 0xC0}, Bytes{}},
  };
  for (const auto& c : cases) {
    const auto read = decode_strict_reply(c.raw);
    if (c.payload) {
      ASSERT_TRUE(read.has_value()) << c.name;
      EXPECT_EQ(*read, *c.payload) << c.name;
    } else {
      EXPECT_FALSE(read.has_value()) << c.name;
    }
  }
}

// The two readings differ by one leading byte as soon as a header byte is escaped, so swapping one
// for the other changes the payload.
TEST(ReplyReadings, AnEscapedHeaderByteIsCutDifferentlyByTheTwoReadings) {
  // Header byte 4 is C0, sent escaped: the raw header is 7 bytes long.
  const Bytes raw = {0x01, 0xFF, 0x02, 0x00, 0xDB, 0xDC, 0x00, 0x41, 0x42, 0xC0};
  EXPECT_EQ(decode_strict_reply(raw).value(), (Bytes{0x41, 0x42}));  // cut after decoding
  EXPECT_EQ(decode_offset_reply(raw).value(), (Bytes{0x00, 0x41, 0x42}));  // cut before it
  EXPECT_FALSE(decode_offset_reply(Bytes{0x01, 0xFF, 0x01, 0x00, 0x00, 0xC0}).has_value());
  // The seventh raw byte is the terminator itself: long enough to be read, yet the payload is
  // empty.
  EXPECT_EQ(decode_offset_reply(Bytes{0x01, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xC0}).value(), Bytes{});
}

}  // namespace
}  // namespace benthorix::computers::shearwater
