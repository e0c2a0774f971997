#include "engine/planner/scenario_figures.hpp"

#include <cmath>

namespace benthorix::engine::planner {

double round_depth_up_to_tenth(double depth_m) {
  // NaN falls through to ceil and stays NaN; it never reaches here from a valid plan.
  if (depth_m <= 1e-6) return 0.0;
  return std::ceil(10.0 * depth_m - 1e-9) / 10.0;
}

}  // namespace benthorix::engine::planner
