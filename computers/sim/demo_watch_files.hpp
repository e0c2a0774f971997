#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace benthorix::computers::sim {

// The bytes of a FIT fixture built into the program ("two_lap_multi_gas", "ccr_diluent"); empty
// for any other name.
std::vector<std::uint8_t> demo_watch_fit(std::string_view name);

}  // namespace benthorix::computers::sim
