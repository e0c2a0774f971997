#pragma once

namespace benthorix::engine::planner {

inline constexpr double kModelSurfaceMinBar = 0.3;
inline constexpr double kModelSurfaceMaxBar = 1.1;
inline constexpr double kModelSurfaceDefaultBar = 1.01325;

// The surface pressure the tissue models work against (air saturation, surface intervals, ceiling
// floor): the plan's surface pressure clamped to [0.3, 1.1] bar, 1.01325 bar when not finite.
// Depth-pressure conversions keep using the plan's own, unclamped surface pressure.
double model_surface_pressure(double surface_bar);

}  // namespace benthorix::engine::planner
