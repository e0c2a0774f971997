#pragma once

#include <optional>

#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/scenario_planner.hpp"
#include "engine/planner/series_replay.hpp"
#include "engine/thalmann/model.hpp"
#include "engine/thalmann/tissues.hpp"

// The series replay and the safety-stop rule of the generic planner, bound to one Thalmann
// parameter set. The generic routines decide everything; only the model operations are the set's.
namespace benthorix::engine::thalmann {

using ThalmannSeriesReplay = planner::SeriesReplay<ThalmannTissues>;
using ThalmannScenarioRun = planner::ScenarioRun<ThalmannTissues>;

// Replays the preceding dives of `input` with the set `variant` names (VVal-79 for a value outside
// the seven) at the surface pressure surface_bar (unclamped; clamped to [0.3, 1.1] bar for the
// model) and gives the planned dive's start state, one row per replayed dive and the series
// warnings. Never fails.
ThalmannSeriesReplay replay_series(input::ThalmannVariant variant, const input::PlanInput& input, double surface_bar);

// Plans one dive (or one scenario of it, `spec`) with the set `variant` names from `start`, adding
// the configured safety stop only to a dive that needs no decompression stop with or without it.
// Never fails: a dive that cannot be planned is an outcome carrying its UnresolvableReason.
ThalmannScenarioRun run_scenario(input::ThalmannVariant variant, const input::PlanInput& input,
                                 const std::optional<gas::ScenarioSpec>& spec, ThalmannModelState start);

}  // namespace benthorix::engine::thalmann
