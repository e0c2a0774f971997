#pragma once

#include <optional>
#include <vector>

#include "engine/hybrid/hybrid_profile.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/hybrid/search_clock.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::hybrid {

// A dive planned by a hybrid solver and the state it leaves both models in.
struct HybridPlan {
  plan::PlanOutcome outcome{};
  HybridState end_state{};
};

// The row a hybrid plan reports: the first Balanced row, else the first; rows is not empty.
const plan::FrontierCandidate& selected_frontier_row(const std::vector<plan::FrontierCandidate>& rows);

// The output figures of the selected row: its label and risks, its disagreement, and the
// dwell-weighted mean disagreement and controlled fractions of its stops (0 and 0.5 without dwell).
void fill_selected_row_figures(plan::HybridOutput& output, const plan::FrontierCandidate& row);

// The gases of one point of a hybrid ascent: the open-circuit gas (which carries on to the next
// choice) and, on a loop, the diluent with the least helium.
struct AscentGases {
  const gas::ResolvedGas* oc = nullptr;
  const gas::ResolvedGas* diluent = nullptr;
  const gas::ResolvedGas& breathed() const { return diluent != nullptr ? *diluent : *oc; }
};

// deco_gas_for_switch at depth_m after `previous` (none for the first choice), and the diluent on a loop.
AscentGases ascent_gases_at(const input::PlanConfig& config, const HybridSetup& setup, double depth_m,
                            const gas::ResolvedGas* previous);

// The summary of a hybrid plan from its rows: the deepest descent, the last row's time and the
// time after the last level rounded to whole minutes, the first Stop row's depth, the end state's
// oxygen load and the gas use of the rows.
void fill_hybrid_summary(plan::PlanOutcome& outcome, const HybridProfile& profile, const HybridState& end_state,
                         const HybridSetup& setup, const input::PlanConfig& config);

// The decompression part rebuilt from a frontier row.
struct RebuiltAscent {
  std::vector<core::RuntimeRow> rows{};
  std::vector<plan::HybridCeilingSample> timeline{};
  double runtime_min = 0.0;
};

// Flies `row` again from the end of the profile, advancing `state`: for each stop and then the
// surface, an Ascent row when the target is more than 0.01 m shallower, then Stop rows of at most
// 1 min for a dwell above 0.1 s. No gas-switch rows: a new gas shows in the labels.
RebuiltAscent rebuild_frontier_ascent(const input::PlanInput& input, const HybridSetup& setup,
                                      const HybridProfile& profile, const plan::FrontierCandidate& row,
                                      HybridState& state);

// The hybridModelDisagreement warning when the settings expose it and the disagreement (m) is
// above 6 m; none otherwise.
std::optional<plan::PlanWarning> model_disagreement_warning(const input::HybridPlanConfig& settings,
                                                            double max_disagreement_m);

// Plans one dive with the frontier hybrid solver from `start`: the profile to the end of the last
// level, the frontier search from there (its budget read on `clock`), and the ascent rebuilt from the
// selected frontier row. Without gases, the Bühlmann plan with the start state; with an empty
// frontier, the Bühlmann plan with the state at the end of the last level. Never fails.
HybridPlan solve_hybrid_frontier(const input::PlanInput& input, const HybridState& start,
                                 const SearchClock& clock = steady_search_clock());

}  // namespace benthorix::engine::hybrid
