#pragma once

#include <cstdint>
#include <span>

namespace benthorix::computers::garmin {

// CRC-16 of the watch's messages and of FIT files (reflected polynomial 0xA001, no final XOR),
// continued from seed: crc16(b, crc16(a)) equals crc16(a then b). "123456789" gives 0xBB3D.
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t seed = 0);

}  // namespace benthorix::computers::garmin
