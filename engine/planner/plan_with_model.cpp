#include "engine/planner/plan_with_model.hpp"

#include <algorithm>
#include <cmath>

namespace benthorix::engine::planner {

void finish_scenario_rows(plan::PlanOutcome& outcome) {
  for (core::RuntimeRow& row : outcome.steps) {
    row.limit_used_percent.reset();
    if (row.tissues) {
      const auto controlling = std::ranges::find_if(*row.tissues, [](const CompartmentReport& c) {
        return c.is_controlling;
      });
      if (controlling != row.tissues->end() && std::isfinite(controlling->gf_percent) && controlling->gf_percent > 0.0) {
        row.limit_used_percent = controlling->gf_percent;
      }
    }
    row.ceiling_m = round_depth_up_to_tenth(row.ceiling_m);
    row.depth_m = round_depth_up_to_tenth(row.depth_m);
  }
  outcome.summary.max_depth_m = round_depth_up_to_tenth(outcome.summary.max_depth_m);
  if (outcome.summary.first_stop_depth_m) {
    outcome.summary.first_stop_depth_m = round_depth_up_to_tenth(*outcome.summary.first_stop_depth_m);
  }
}

}  // namespace benthorix::engine::planner
