#include "engine/plan/plan_dive.hpp"

#include "engine/plan/output_mark.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::plan {

std::expected<input::PlanInput, std::string> read_plan_dive_input(const nlohmann::json& value) {
  auto plan = input::deserialize_plan_input(value);
  if (!plan) return std::unexpected(std::move(plan.error().message));
  return std::move(*plan);
}

PlanOutcome plan_dive_blocking_task(input::PlanInput plan) { return run_plan(std::move(plan)); }

void mark_outcome(PlanOutcome& outcome) {
  for (auto& row : outcome.steps) {
    if (!row.gas_detail) continue;
    row.gas_detail->pp_n2_bar = apply_output_mark(row.gas_detail->pp_n2_bar);
    row.gas_detail->pp_he_bar = apply_output_mark(row.gas_detail->pp_he_bar);
  }
}

std::string plan_answer_text(PlanOutcome outcome) {
  mark_outcome(outcome);
  return plan_outcome_text(outcome);
}

}  // namespace benthorix::engine::plan
