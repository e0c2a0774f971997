#pragma once

#include <optional>

#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/scenario_figures.hpp"

namespace benthorix::engine::planner {

// One dive planned with one model: the outcome and what the scenario run reported.
struct ModelPlan {
  plan::PlanOutcome outcome{};
  ScenarioFigures figures{};
  bool operator==(const ModelPlan&) const = default;
};

// Plans one whole dive with `model`: resolves its no-decompression levels, replays the preceding
// dives of the series, plans the dive with the safety-stop rule and fills `outcome.series`.
// Without a spec (main plans) depths and ceilings keep their unrounded values; with a spec
// (bailout and loop-failure re-plans) the rows get their limit figures and rounded depths.
// Warnings come in the order: level resolution, series replay, the planner run. Never fails: a
// dive that cannot be planned is an outcome without steps whose summary.unresolvable carries the
// reason; its warnings stay. Call it as plan_with_model(buhlmann::Zhl16c{}, input).
template <DecoModel Model>
ModelPlan plan_with_model(const Model& model, const input::PlanInput& input,
                          const std::optional<gas::ScenarioSpec>& spec = std::nullopt);

}  // namespace benthorix::engine::planner
