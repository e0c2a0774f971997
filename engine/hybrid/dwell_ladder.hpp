#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/quantity.hpp"

namespace benthorix::engine::hybrid {

// The dwells tried at every stop, ascending: 0, then (when both settings are above 0) from
// o = dwell_step_s while o ≤ max_dwell_s + 0.01, each next o being ceil(1.5·o / step)·step when
// that is more than o + 0.01, else o + step. With the defaults (30 s, 3600 s): 0, 30, 60, 90,
// 150, 240, 360, 540, 810, 1230, 1860, 2790. Each candidate is checked finite and ≥ 0.
std::vector<core::DwellSeconds> dwell_ladder(std::uint32_t dwell_step_s, std::uint32_t max_dwell_s);

}  // namespace benthorix::engine::hybrid
