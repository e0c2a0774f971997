#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::plan {

void write_plan_warnings_field(nlohmann::json& object, const std::vector<PlanWarning>& warnings) {
  object["warnings"] = write_plan_warnings(warnings);
}

nlohmann::json write_plan_outcome(const PlanOutcome& outcome) {
  nlohmann::json object = nlohmann::json::object();
  core::write_runtime_rows(object, "steps", outcome.steps);
  write_plan_summary(object, "summary", outcome.summary);
  write_plan_warnings_field(object, outcome.warnings);
  if (outcome.hybrid_output) write_hybrid_output(object, *outcome.hybrid_output);
  if (outcome.gf_solver_output) write_gf_solver_output(object, *outcome.gf_solver_output);
  if (outcome.series) write_series_summary(object, *outcome.series);
  if (outcome.level_times) write_level_times(object, *outcome.level_times);
  return object;
}

}  // namespace benthorix::engine::plan
