#pragma once

#include <optional>

namespace benthorix::engine::planner {

// What one scenario run reports besides its outcome. Depths are rounded up to 0.1 m.
struct ScenarioFigures {
  std::optional<double> loop_assumed_to_m{};  // open-circuit bailout that first ascended on the loop
  double bailout_at_min = 0.0;                // runtime at the bailout point
  double bailout_depth_m = 0.0;
  double scenario_start_min = 0.0;            // where the scenario departs from the loop plan
  double scenario_start_depth_m = 0.0;
  double cns_percent = 0.0;                   // final oxygen load
  double otu = 0.0;
  bool operator==(const ScenarioFigures&) const = default;
};

}  // namespace benthorix::engine::planner
