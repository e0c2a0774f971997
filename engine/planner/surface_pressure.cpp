/*
 * Limits a surface pressure to the range the tissue models accept; infinity takes the default, not
 * the upper limit.
 */
#include "engine/planner/surface_pressure.hpp"

#include <algorithm>
#include <cmath>

namespace benthorix::engine::planner {

double model_surface_pressure(double surface_bar) {
  if (!std::isfinite(surface_bar)) return kModelSurfaceDefaultBar;
  return std::clamp(surface_bar, kModelSurfaceMinBar, kModelSurfaceMaxBar);
}

}  // namespace benthorix::engine::planner
