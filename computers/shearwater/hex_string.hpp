#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace benthorix::computers::shearwater {

// Each byte as two lower-case hexadecimal digits, no separator; empty input gives "".
std::string hex_string(std::span<const std::uint8_t> bytes);

}  // namespace benthorix::computers::shearwater
