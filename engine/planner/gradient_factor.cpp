/*
 * Keeps gradient factors in a usable range and interpolates them between first stop and surface.
 */
#include "engine/planner/gradient_factor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace benthorix::engine::planner {

double sanitize_gradient_factor(double gf) {
  // Comes first so that infinity gives 1.0 rather than a bound.
  if (!std::isfinite(gf)) return 1.0;
  if (gf <= 0.0) return std::numeric_limits<double>::min();
  if (gf > 2.0) return 2.0;
  return gf;
}

double gradient_factor_at_depth(double depth_m, double first_stop_m, double gf_low, double gf_high) {
  // The negated test also catches a NaN first stop and prevents division by zero.
  if (!(first_stop_m > 0.0)) return sanitize_gradient_factor(gf_high);
  // At 6 m with a 12 m first stop this is 0.5, so 0.3 to 0.8 gives 0.55.
  const double fraction = std::clamp((first_stop_m - depth_m) / first_stop_m, 0.0, 1.0);
  return sanitize_gradient_factor(gf_low + (gf_high - gf_low) * fraction);
}

}  // namespace benthorix::engine::planner
