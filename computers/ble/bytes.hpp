#pragma once

#include <cstdint>
#include <vector>

namespace benthorix::computers::ble {

// Bytes as a device sends or receives them.
using Bytes = std::vector<std::uint8_t>;

}  // namespace benthorix::computers::ble
