/*
 * Computes surface and ambient pressure in bar, replacing unusable altitudes and depths before
 * they reach the formula.
 */
#include "engine/core/water.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/invariant_reasons.hpp"

namespace benthorix::engine::core {

double surface_pressure_at_altitude(double altitude_m) {
  const double altitude = std::isfinite(altitude_m) ? std::clamp(altitude_m, -1000.0, 100000.0) : 0.0;
  // Pressure falls exponentially with height: at 7990 m it is 1.01325 / e, about 0.373 bar.
  return kSeaLevelPressureBar * std::exp(altitude / -kPressureScaleHeightM);
}

AmbientPressureBar ambient_pressure_at_depth(double depth_m, double surface_bar, double bar_per_metre) {
  const double depth = std::isfinite(depth_m) && depth_m >= 0.0 ? depth_m : 0.0;
  return AmbientPressureBar::invariant(surface_bar + depth * bar_per_metre, reason::kAmbientFromDepth);
}

}  // namespace benthorix::engine::core
