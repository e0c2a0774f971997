#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace benthorix::engine::plan {

// SipHash-2-4 of `message` under a 128-bit key given as 16 bytes (k0 little-endian first).
std::uint64_t siphash24(const std::array<std::uint8_t, 16>& key, std::span<const std::uint8_t> message);

}  // namespace benthorix::engine::plan
