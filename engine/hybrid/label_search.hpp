#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/quantity.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/hybrid/search_clock.hpp"
#include "engine/input/hybrid_config.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/planner/buhlmann/zhl16c_coefficients.hpp"
#include "engine/thalmann/kernel.hpp"

// One λ run of the frontier search: a label-setting search over the stop depths of the ascent, each
// label a partial schedule (its dwells so far) scored by its cost and both models' M-value ratios.
namespace benthorix::engine::hybrid {

// Arena position of no label: the root's parent.
inline constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();

// One node of the search, linked to its parent by arena position.
struct SearchLabel {
  std::size_t parent = kNoParent;
  SearchState state{};
  double depth_m = 0.0;
  double cost = 0.0;
  double buhlmann_ratio = 0.0;
  double thalmann_ratio = 0.0;
  std::size_t gas_index = 0;
  double dwell_s = 0.0;    // the dwell at the parent's depth that produced this label
  double runtime_s = 0.0;  // dive runtime on arrival
  bool operator==(const SearchLabel&) const = default;
};

// The result of one λ run.
struct LambdaRun {
  double lambda = 0.0;
  std::vector<std::size_t> surfaced{};  // arena positions of the labels at 0 m, in bucket order
  std::vector<SearchLabel> arena{};
  std::uint64_t elapsed_ms = 0;
  std::uint64_t labels_created = 0;
  std::uint64_t labels_pruned = 0;
  std::uint64_t max_labels_at_depth = 0;
  bool timeout_hit = false;
};

// What every λ run of one search reads and none changes.
struct SearchSetup {
  SearchState start{};
  double start_runtime_s = 0.0;
  std::size_t start_gas_index = 0;
  std::span<const gas::ResolvedGas> gases{};
  std::vector<double> depths{};               // stop depths, deepest first, ending at 0 m
  std::vector<core::DwellSeconds> ladder{};   // dwells tried at each stop, ascending
  // Haldane factors 2^(−minutes/half-time) of each dwell, N2 then He per compartment.
  std::vector<std::array<double, 2 * planner::buhlmann::kZhl16cCompartmentCount>> dwell_factors{};
  // The Thalmann kernel's decays of each dwell, per compartment of the start's set.
  std::vector<std::array<thalmann::CompartmentDecay, kMaxThalmannCompartments>> thalmann_dwell_decays{};
  input::FrontierConfig frontier{};
  double gf_low = 0.0;
  double ppo2_limit_bar = 0.0;  // maxPpo2Deco as configured
  double between_stops_m_per_min = 0.0;
  double last_stop_to_surface_m_per_min = 0.0;
  double last_stop_depth_m = 0.0;
  double surface_bar = 0.0;
  double bar_per_metre = 0.0;
};

// Open-circuit inert pressures of one gas at one ambient pressure, bar.
struct InspiredInert {
  double n2_bar = 0.0;
  double he_bar = 0.0;
};

// The figures of step m (from depths[m] to depths[m + 1]) that every label of the step shares.
struct SearchLeg {
  double x_m = 0.0;  // the stop depth
  double y_m = 0.0;  // the next depth
  double p_x = 0.0;
  double p_y = 0.0;
  double ascent_min = 0.0;  // 0 when not finite
  double ascent_s = 0.0;
  std::vector<InspiredInert> dwell_inspired{};  // per gas at P_x
  std::vector<InspiredInert> end_inspired{};    // per gas at P_y
  // e^(−k·minutes) of the ascent, N2 then He per Bühlmann compartment.
  std::array<double, 2 * planner::buhlmann::kZhl16cCompartmentCount> schreiner_decay{};
  // The Thalmann kernel's decays of one sub-step of the ascent, per compartment of the start's set.
  std::array<thalmann::CompartmentDecay, kMaxThalmannCompartments> thalmann_sub_step_decay{};
  bool ascent_moves = false;  // the ascent takes time
};

// The set-up of a search from the state at the end of the bottom phase (at start_depth_m after
// start_runtime_s). Non-finite last stop depths and increments take 0 m and 3 m; the frontier
// settings are those of `hybrid` or the defaults.
SearchSetup make_search_setup(const HybridState& start, double start_runtime_s, double start_depth_m,
                              std::span<const gas::ResolvedGas> gases, std::size_t start_gas_index,
                              const input::PlanConfig& config, const input::HybridPlanConfig& hybrid,
                              double surface_bar, double bar_per_metre);

// The shared figures of step m; m + 1 must be a position of setup.depths.
SearchLeg search_leg(const SearchSetup& setup, std::size_t m);

// The successor of `parent` (at arena position parent_position) for the dwell at ladder position
// dwell_index: the dwell on the search's gas at the stop, then, when both ceilings clear the next
// depth + 0.1 m, the leg cost and the ascent on the gas of the next depth. None when infeasible.
std::optional<SearchLabel> successor(const SearchSetup& setup, const SearchLeg& leg, const SearchLabel& parent,
                                     std::size_t parent_position, std::size_t dwell_index, double lambda);

// Whether label a dominates label b within epsilon in cost and both ratios.
bool dominates(const SearchLabel& a, const SearchLabel& b, double epsilon);

// Dominance pruning of a bucket that received more than one label: in bucket order, each live label
// removes every other live one it dominates unless that one dominates it too; survivors keep their
// order. More than max_labels survivors are sorted stably by cost (NaN last) and cut to max_labels.
// Returns the number of labels removed.
std::uint64_t prune_bucket(std::vector<std::size_t>& bucket, std::span<const SearchLabel> arena, double epsilon,
                           std::uint64_t max_labels);

// One λ run on `setup`, reading `clock` for its time budget.
LambdaRun label_search(const SearchSetup& setup, double lambda, const SearchClock& clock);

}  // namespace benthorix::engine::hybrid
