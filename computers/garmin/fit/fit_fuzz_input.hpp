#pragma once

// Fuzz support: an input with its header's data size, signature and both CRCs made right, so that a
// fuzzer gets past the container checks to the records behind them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "computers/garmin/crc16.hpp"

namespace benthorix::computers::garmin::fit {

inline std::optional<std::vector<std::uint8_t>> mended_fit_input(std::span<const std::uint8_t> input) {
  if (input.size() < 16 || input[0] < 12 || input[0] > input.size() - 2) return std::nullopt;
  std::vector<std::uint8_t> fixed(input.begin(), input.end());
  const auto put_u16 = [&](std::size_t at, std::uint16_t value) {
    fixed[at] = static_cast<std::uint8_t>(value);
    fixed[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  const std::size_t header = fixed[0];
  const auto data_size = static_cast<std::uint32_t>(fixed.size() - header - 2);
  for (int i = 0; i < 4; ++i) fixed[4 + i] = static_cast<std::uint8_t>(data_size >> (8 * i));
  fixed[8] = '.', fixed[9] = 'F', fixed[10] = 'I', fixed[11] = 'T';
  if (header >= 14) put_u16(12, crc16(std::span(fixed).first(12)));
  put_u16(fixed.size() - 2, crc16(std::span(fixed).first(fixed.size() - 2)));
  return fixed;
}

}  // namespace benthorix::computers::garmin::fit
