#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/plan/gf_solver_output.hpp"
#include "engine/plan/hybrid_output.hpp"
#include "engine/plan/level_resolution.hpp"
#include "engine/plan/plan_summary.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/plan/series_summary.hpp"

namespace benthorix::engine::plan {

// The result of planning one dive. It owns everything it holds. A plan without a schedule has
// no steps and carries its reason in summary.unresolvable.
struct PlanOutcome {
  std::vector<core::RuntimeRow> steps{};
  PlanSummary summary{};
  std::vector<PlanWarning> warnings{};
  std::optional<HybridOutput> hybrid_output{};              // hybrid algorithms only
  std::optional<GfSolverOutput> gf_solver_output{};         // gradient-factor solver only
  std::optional<SeriesSummary> series{};                    // part of a repetitive series
  std::optional<std::vector<LevelResolution>> level_times{};  // when the levels were resolved
  bool operator==(const PlanOutcome&) const = default;
};

// Adds "warnings" with the warnings' array in list order ([] when there are none).
void write_plan_warnings_field(nlohmann::json& object, const std::vector<PlanWarning>& warnings);

// The complete outcome as a JSON document; the optional parts are left out when absent.
// Writing never fails: non-finite numbers become null when the document is written as text.
nlohmann::json write_plan_outcome(const PlanOutcome& outcome);

// The same document as compact text with sorted keys, written straight into one buffer: the
// bytes of core::write_json(write_plan_outcome(outcome)).
std::string plan_outcome_text(const PlanOutcome& outcome);

}  // namespace benthorix::engine::plan
