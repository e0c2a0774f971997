#pragma once

#include <cstdint>
#include <vector>

#include "engine/hybrid/frontier_solver.hpp"
#include "engine/hybrid/hybrid_profile.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/hybrid/search_clock.hpp"
#include "engine/input/plan_input.hpp"

namespace benthorix::engine::hybrid {

// The ascent settings of the max-ceiling solver, from the plan's configuration.
struct MaxCeilingAscentSettings {
  double stop_increment_m = 3.0;  // at least 1 m; an infinite one counts as 3 m
  double last_stop_m = 0.0;       // at least 0; not finite counts as 0
  double wait_min = 1.0;          // minStopTimeMin, at least one second
  bool operator==(const MaxCeilingAscentSettings&) const = default;
};

MaxCeilingAscentSettings max_ceiling_ascent_settings(const input::PlanConfig& config);

// The rate (m/min, at least 0.1) of the leg from from_m up to to_m: lastStopToSurface to the surface
// and from the last stop (+ 0.1 m) upwards, betweenStops otherwise.
double max_ceiling_leg_rate(const input::PlanConfig& config, const MaxCeilingAscentSettings& settings,
                            double from_m, double to_m);

// The ceiling-driven ascent from the end of the profile, advancing `state`.
struct CeilingAscent {
  std::vector<core::RuntimeRow> rows{};
  std::vector<plan::HybridCeilingSample> timeline{};
  double runtime_min = 0.0;
  std::uint32_t waits = 0;
  bool cleared = true;   // false: the waits ran out at held_at_m
  double held_at_m = 0.0;
};

// At each depth of the stop list, waits of wait_min until the row ceiling lies no deeper than the
// next depth + 0.1 m, then the leg up to it; gases and inspired pressures are chosen again before
// every test. At most planner::kAscentPassLimit waits in all: then it stops where it waits.
CeilingAscent fly_ceiling_ascent(const input::PlanInput& input, const HybridSetup& setup,
                                 const HybridProfile& profile, HybridState& state);

// Plans one dive with the max-ceiling hybrid solver from `start`: the profile to the end of the last
// level, the ceiling-driven ascent, and the frontier search from the end of the bottom (its budget
// read on `clock`), which only fills the report. Without gases, the Bühlmann plan ("Hybrid OC") with
// the start state. An ascent that never clears gives no schedule, DecoNeverClears at the stop and
// the state where the waiting stopped. Never fails.
HybridPlan solve_hybrid_max_ceiling(const input::PlanInput& input, const HybridState& start,
                                    const SearchClock& clock = steady_search_clock());

}  // namespace benthorix::engine::hybrid
