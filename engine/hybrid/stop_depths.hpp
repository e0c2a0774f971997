#pragma once

#include <span>
#include <vector>

#include "engine/gas/resolved_gas.hpp"

namespace benthorix::engine::hybrid {

// The stop depths of a hybrid ascent from start_m to the surface, deepest first, in metres: the
// grid of stop_increment_m from the grid depth at or deeper than the start down to
// last_stop_depth_m, the start itself when off the grid, the extra depths above 0 and shallower
// than the start + 0.1 m, the last stop (no deeper than that grid depth) and 0; entries within
// 0.1 m of a deeper one dropped.
// Non-finite or negative depths count as 0, an increment below 1 m as 1 m and an infinite one
// as 3 m. A start at the surface gives [0].
std::vector<double> stop_depth_list(double start_m, double last_stop_depth_m, double stop_increment_m,
                                    std::span<const double> extra_depths_m);

// The explicit switch depths above 0 m of the gases, in gas order.
std::vector<double> collect_switch_depths(std::span<const gas::ResolvedGas> gases);

}  // namespace benthorix::engine::hybrid
