#pragma once

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/scenario_planner.hpp"

namespace benthorix::engine::planner {

// Whether a run holds a decompression stop.
inline bool has_decompression_stop(const plan::PlanOutcome& outcome) {
  return std::ranges::any_of(outcome.steps, [](const core::RuntimeRow& row) {
    return row.step_type == core::StepType::Stop;
  });
}

// One planner run with the safety-stop rule: a configured safety stop is kept only when the dive
// needs no decompression stop without it and gets none with it; otherwise the plan without the
// safety stop is returned. Both trials start from their own copy of `start`. Never fails.
template <DecoModel Model>
ScenarioRun<typename Model::Tissues> run_scenario(const Model& model, const input::PlanInput& input,
                                                  const std::optional<gas::ScenarioSpec>& spec,
                                                  ModelState<typename Model::Tissues> start) {
  if (!input.config.safety_stop) return plan_scenario(model, input, spec, std::move(start));
  input::PlanInput without = input;
  without.config.safety_stop.reset();
  auto plain = plan_scenario(model, without, spec, start);
  if (plain.outcome.summary.unresolvable || has_decompression_stop(plain.outcome)) return plain;
  auto with_stop = plan_scenario(model, input, spec, std::move(start));
  if (!with_stop.outcome.summary.unresolvable && !has_decompression_stop(with_stop.outcome)) return with_stop;
  return plain;
}

}  // namespace benthorix::engine::planner
