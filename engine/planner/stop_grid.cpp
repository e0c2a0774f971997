/*
 * Turns ceilings and depths in metres into stops on a grid of increment_m, rounding deeper for a
 * ceiling and shallower for an ascent. A grid product that is not finite becomes 0.
 */
#include "engine/planner/stop_grid.hpp"

#include <cmath>

namespace benthorix::engine::planner {

double first_stop_depth(std::optional<double> ceiling_m, double increment_m) {
  if (!ceiling_m || !(*ceiling_m > 0.0)) return 0.0;
  const double stop = std::ceil(*ceiling_m / increment_m) * increment_m;
  return std::isfinite(stop) ? stop : 0.0;
}

double required_stop_depth(double ceiling_m, double increment_m) {
  // On a 3 m grid 9.05 m is cut to 9.0 and needs the 9 m stop, while 9.1 m needs 12 m.
  const double cut = std::floor(ceiling_m * 10.0) / 10.0;
  if (!(cut > 0.0) || !std::isfinite(cut)) return 0.0;
  const double stop = std::ceil(cut / increment_m) * increment_m;
  return std::isfinite(stop) ? stop : 0.0;
}

double next_stop_depth(double depth_m, double target_m, bool is_final, double increment_m, double last_stop_m) {
  if (is_final && depth_m <= last_stop_m + kDepthToleranceM) return 0.0;
  // Subtracting 1e-9 makes a depth already on the grid move on: 18 m gives 15 m at 3 m steps.
  double grid = depth_m > 0.0 ? std::floor((depth_m - 1e-9) / increment_m) * increment_m : 0.0;
  if (!(grid >= 0.0) || !std::isfinite(grid)) grid = 0.0;
  if (is_final && last_stop_m - kDepthToleranceM > grid) return last_stop_m;
  if (std::isnan(target_m)) return grid;
  return std::fmax(grid, target_m);
}

double grid_depth_at_or_above(double depth_m, double increment_m) {
  if (!(depth_m > 0.0) || !std::isfinite(depth_m)) return 0.0;
  const double grid = std::floor((depth_m + 1e-9) / increment_m) * increment_m;
  return std::isfinite(grid) ? grid : 0.0;
}

}  // namespace benthorix::engine::planner
