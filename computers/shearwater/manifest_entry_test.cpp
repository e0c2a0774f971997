/*
 * Checks the manifest parser, its JSON writer and the block splitter on hand-made bytes, along
 * with the error text used in log lines. Entries are built by setting single bytes in an otherwise
 * zero array, so a test names just the offsets it cares about. For the splitter, reply_of wraps a
 * payload in a reply frame, since manifest_block_entries takes whole raw replies.
 */
#include "computers/shearwater/manifest_entry.hpp"

#include <gtest/gtest.h>

#include "computers/shearwater/err_text.hpp"
#include "computers/shearwater/protocol/framing.hpp"

namespace benthorix::computers::shearwater {
namespace {

using Raw = std::array<std::uint8_t, 32>;

// The pairs are applied after the marker, so a pair for offset 0 or 1 would overwrite it. Offsets
// are not checked and must stay below 32.
Raw entry_with(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  Raw raw{};
  raw[0] = 0xA5;
  raw[1] = 0xC4;
  for (const auto& [at, value] : bytes) raw[at] = value;
  return raw;
}

TEST(ParseManifestEntry, ReadsBigEndianFieldsDepthsAndAddresses) {
  const ManifestEntry entry = parse_manifest_entry(entry_with({{3, 0x2A}, {16, 0x01}, {17, 0x7B}, {19, 0x65},
                                                               {21, 0x01}, {22, 0x2A}, {23, 0x40}, {25, 0x01},
                                                               {26, 0x3B}, {28, 1}, {30, 7}, {31, 3},
                                                               {4, 0x65}, {7, 0x01}, {15, 0x0E}}));
  EXPECT_EQ(entry.dive_number, 42);
  // Offsets 16 and 17 hold 01 7B, which is 379 tenths. The average has only its low byte set,
  // 0x65, giving 101 tenths.
  EXPECT_EQ(entry.max_depth, 37.9);
  EXPECT_EQ(entry.avg_depth, 10.1);
  // The end time is optional in the record, but an all-zero field still gives a present 0 here.
  EXPECT_EQ(entry.end_time, 0);
  EXPECT_EQ(entry.id, "00012a40-00013b00");
  EXPECT_EQ(entry.record_address_start, (std::vector<std::uint8_t>{0, 1, 42, 64}));
  EXPECT_EQ(entry.record_address_end, (std::vector<std::uint8_t>{0, 1, 59, 0}));
  EXPECT_EQ(entry.start_time, 0x65000001);
  EXPECT_EQ(entry.duration, 14);
  EXPECT_EQ(entry.depth_units, "feet");
  EXPECT_EQ(entry.computer_mode, "Freedive");
  EXPECT_EQ(entry.manifest_version, 3);
}

// Unit 2 is the first value past the two known ones, and mode 8 comes right after 7, which the
// test above reads as Freedive. 255 covers the top of the byte range.
TEST(ParseManifestEntry, UnitAndModeFallbacks) {
  const struct {
    std::uint8_t units, mode;
    const char* unit_text;
    const char* mode_text;
  } cases[] = {{0, 0, "meters", "CC/BO"}, {2, 8, "unknown", "Unknown"}, {255, 255, "unknown", "Unknown"}, {1, 6, "feet", "OC Rec"}};
  for (const auto& c : cases) {
    const ManifestEntry entry = parse_manifest_entry(entry_with({{28, c.units}, {30, c.mode}}));
    EXPECT_EQ(entry.depth_units, c.unit_text);
    EXPECT_EQ(entry.computer_mode, c.mode_text);
  }
}

// The depths cover the number format: 120 tenths must keep its decimal as 12.0, zero must print as
// 0.0, and FF FF gives the largest 16-bit value, 65535 as a dive number and 6553.5 as a depth. The
// text is compared whole, so a moved key fails as well.
TEST(WriteManifest, KeysInTheirFixedOrderAndDepthsThroughTheNumberFormatter) {
  std::vector<ManifestEntry> entries;
  entries.push_back(parse_manifest_entry(entry_with({{3, 42}, {16, 0x00}, {17, 123}, {19, 120}, {21, 1}, {22, 42}, {23, 64}, {25, 1}, {26, 59}})));
  entries.push_back(parse_manifest_entry(entry_with({{3, 43}, {17, 0}, {30, 1}, {31, 9}, {7, 1}, {11, 2}, {15, 3}})));
  entries.push_back(parse_manifest_entry(entry_with({{2, 0xFF}, {3, 0xFF}, {16, 0xFF}, {17, 0xFF}, {28, 1}, {30, 8}})));
  EXPECT_EQ(write_manifest(entries),
            R"([{"id":"00012a40-00013b00","dive_number":42,"start_time":0,"end_time":0,"duration":0,"max_depth":12.3,)"
            R"("avg_depth":12.0,"record_address_start":[0,1,42,64],"record_address_end":[0,1,59,0],"depth_units":"meters",)"
            R"("computer_mode":"CC/BO","manifest_version":0},)"
            R"({"id":"00000000-00000000","dive_number":43,"start_time":1,"end_time":2,"duration":3,"max_depth":0.0,)"
            R"("avg_depth":0.0,"record_address_start":[0,0,0,0],"record_address_end":[0,0,0,0],"depth_units":"meters",)"
            R"("computer_mode":"OC Tec","manifest_version":9},)"
            R"({"id":"00000000-00000000","dive_number":65535,"start_time":0,"end_time":0,"duration":0,"max_depth":6553.5,)"
            R"("avg_depth":0.0,"record_address_start":[0,0,0,0],"record_address_end":[0,0,0,0],"depth_units":"feet",)"
            R"("computer_mode":"Unknown","manifest_version":0}])");
  EXPECT_EQ(write_manifest({}), "[]");
}

// The payload is copied without SLIP escaping, so it must not contain C0 or DB. The frame is 6
// header bytes, the payload and the closing C0.
Bytes reply_of(const Bytes& payload) {
  Bytes raw(6 + payload.size() + 1, 0x00);
  const std::uint8_t header[] = {0x01, 0xFF, 0x02, 0x00, 0x02, 0x00};
  std::copy(std::begin(header), std::end(header), raw.begin());
  std::copy(payload.begin(), payload.end(), raw.begin() + 6);
  raw.back() = 0xC0;
  return raw;
}

// 70 bytes are two whole chunks and a tail of 6, which is dropped even though it starts with the
// marker.
TEST(ManifestBlockEntries, KeepsOnlyWholeMarkedChunks) {
  Bytes payload(70, 0x00);
  payload[0] = 0xA5;
  payload[1] = 0xC4;
  payload[32] = 0xA5;
  payload[33] = 0xC4;
  payload[64] = 0xA5;  // a 6-byte tail
  payload[65] = 0xC4;
  EXPECT_EQ(manifest_block_entries(reply_of(payload)).entries.size(), 2u);
  // Now the first chunk has one wrong marker byte and the second has both swapped. Neither counts
  // as an entry, but the reply still has a payload.
  payload[1] = 0xC5;
  payload[32] = 0xC4;
  payload[33] = 0xA5;
  const ManifestBlock skipped = manifest_block_entries(reply_of(payload));
  EXPECT_TRUE(skipped.has_payload);
  EXPECT_TRUE(skipped.entries.empty());
  // A well-formed frame without payload is told apart from a bad frame, which the last check makes
  // with FE as the second byte.
  const ManifestBlock empty = manifest_block_entries(reply_of({}));
  EXPECT_FALSE(empty.is_bad_frame);
  EXPECT_FALSE(empty.has_payload);
  EXPECT_TRUE(manifest_block_entries(Bytes{0x01, 0xFE, 0x02, 0x00, 0x02, 0x00, 0xC0}).is_bad_frame);
}

TEST(ErrText, NoneOrSomeWithFixedEscapes) {
  const struct {
    std::optional<std::string> error;
    const char* text;
  } cases[] = {
      {std::nullopt, "None"},
      {"Timeout on block 5", R"(Some("Timeout on block 5"))"},
      {"a\"b\\c\nd", R"(Some("a\"b\\c\nd"))"},
      {"\x1b[0m\r\t\x7f\x01", R"(Some("\u{1b}[0m\r\t\u{7f}\u{1}"))"},
      {"\xC3\xA9", "Some(\"\xC3\xA9\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(err_text(c.error), c.text);
}

}  // namespace
}  // namespace benthorix::computers::shearwater
