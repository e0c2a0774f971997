#pragma once

#include <optional>

namespace benthorix::engine::planner {

// Depth tests carry this tolerance, metres.
inline constexpr double kDepthToleranceM = 0.01;

// The first stop: the model's first-stop ceiling rounded up to the stop grid, 0 when the model
// reports none (or none deeper than 0 m) or the product is not finite.
double first_stop_depth(std::optional<double> ceiling_m, double increment_m);

// The stop depth a ceiling demands: the ceiling cut down to whole decimetres, then rounded up to
// the grid; 0 when the cut ceiling is not positive and finite or the product is not finite.
double required_stop_depth(double ceiling_m, double increment_m);

// The next candidate depth from depth_m: the surface from the last stop of a final ascent,
// otherwise the next grid depth above (never shallower than the target, and the last stop of a
// final ascent when the grid would pass it). A NaN target is ignored.
double next_stop_depth(double depth_m, double target_m, bool is_final, double increment_m, double last_stop_m);

// A depth at which the diluent changes, moved down onto the grid: floor((x + 1e-9) / inc) × inc;
// 0 when x is not positive and finite or the product is not finite.
double grid_depth_at_or_above(double depth_m, double increment_m);

}  // namespace benthorix::engine::planner
