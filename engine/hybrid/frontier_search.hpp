#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/hybrid/search_clock.hpp"
#include "engine/input/hybrid_config.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/plan/hybrid_output.hpp"

namespace benthorix::engine::hybrid {

// The frontier: its rows sorted by total time and labelled, the search's counters, and each λ run's
// elapsed whole milliseconds in λ order (stats.runtime_ms is their sum; not part of any answer).
struct FrontierResult {
  std::vector<plan::FrontierCandidate> rows{};
  plan::SolverStats stats{};
  std::vector<std::uint64_t> run_elapsed_ms{};
};

// The frontier search from `start` at start_depth_m after start_runtime_s: one label search per λ of
// the frontier settings (those of `hybrid`, else the defaults), run in parallel on the caller's
// task arena, then the rows. surface_bar is the plan's surface pressure, bar_per_metre its water's.
// An empty frontier is a normal result; never fails.
FrontierResult run_frontier_search(const HybridState& start, double start_runtime_s, double start_depth_m,
                                   std::span<const gas::ResolvedGas> gases, std::size_t start_gas_index,
                                   const input::PlanConfig& config, const input::HybridPlanConfig& hybrid,
                                   double surface_bar, double bar_per_metre,
                                   const SearchClock& clock = steady_search_clock());

}  // namespace benthorix::engine::hybrid
