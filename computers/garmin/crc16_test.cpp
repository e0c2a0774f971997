/*
 * Checks the table-driven CRC against a known check value, a separate bitwise form and its own
 * result when the input is cut in two.
 */
#include "computers/garmin/crc16.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace benthorix::computers::garmin {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Bitwise CRC-16/ARC, written apart from the nibble table, as the reference.
std::uint16_t bitwise_arc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // The lowest bit leaves first, and the polynomial is folded in when that bit was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

TEST(Crc16, CheckValueAndEmptyInput) {
  EXPECT_EQ(crc16(bytes_of("123456789")), 0xBB3D);
  EXPECT_EQ(crc16({}), 0x0000);
  // Without a final XOR, empty input gives back the seed.
  EXPECT_EQ(crc16({}, 0x1234), 0x1234);
}

TEST(Crc16, ContinuesFromASeedAndMatchesTheBitwiseForm) {
  std::vector<std::uint8_t> all;
  // As 37 is odd, the first 256 steps produce each byte value once.
  for (int i = 0; i < 300; ++i) all.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  const std::span<const std::uint8_t> whole(all);
  EXPECT_EQ(crc16(whole), bitwise_arc(whole));
  // Cuts at 0 and at the full size leave one part empty.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{150}, all.size()}) {
    EXPECT_EQ(crc16(whole.subspan(cut), crc16(whole.first(cut))), crc16(whole)) << cut;
  }
}

}  // namespace
}  // namespace benthorix::computers::garmin
