#include "computers/garmin/crc16.hpp"

#include <array>

namespace benthorix::computers::garmin {
namespace {

// One entry per nibble value: the table lets the CRC run four bits at a time.
constexpr std::array<std::uint16_t, 16> kNibbleTable = {
    0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
    0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400,
};

std::uint16_t add_nibble(std::uint16_t crc, unsigned nibble) {
  const std::uint16_t t = kNibbleTable[crc & 0xF];
  crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
  return static_cast<std::uint16_t>(crc ^ t ^ kNibbleTable[nibble & 0xF]);
}

}  // namespace

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t seed) {
  std::uint16_t crc = seed;
  for (const std::uint8_t byte : bytes) {
    crc = add_nibble(crc, byte & 0xF);
    crc = add_nibble(crc, byte >> 4);
  }
  return crc;
}

}  // namespace benthorix::computers::garmin
