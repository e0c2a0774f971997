#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/inspired_pressures.hpp"
#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/input/hybrid_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/hybrid_output.hpp"
#include "engine/plan/plan_outcome.hpp"

// What both hybrid solvers share: their set-up, the profile to the end of the last level, the
// steps of both models and oxygen, the rows they write and the no-gas fallback.
namespace benthorix::engine::hybrid {

// The set-up of a hybrid plan with at least one gas.
struct HybridSetup {
  std::vector<gas::ResolvedGas> gases{};  // switch depths clamped, resolved
  double surface_bar = 0.0;               // from the altitude, unclamped
  double bar_per_metre = 0.0;
  double ppo2_cap_bar = 0.0;              // maxPpo2Deco within (0, 3]
  std::size_t starting_gas = 0;           // the gas the profile starts on
  double deepest_level_m = 0.0;
  input::HybridPlanConfig settings{};     // the plan's, or the defaults
};

HybridSetup hybrid_setup(const input::PlanInput& input);

// The profile to the end of the last level, and where it leaves the diver.
struct HybridProfile {
  std::vector<core::RuntimeRow> rows{};
  std::vector<plan::HybridCeilingSample> timeline{};
  HybridState state{};        // at the end of the last level
  double runtime_min = 0.0;   // at the end of the last level
  double depth_m = 0.0;       // the deepest depth reached, where the last level ends
  double max_depth_m = 0.0;
};

// The initial row at 0 min and 0 m, then each level in order: a descent in sub-steps of at most
// 1 min when it is deeper than the diver, its time in steps of at most 1 min at the current depth.
HybridProfile fly_profile(const input::PlanInput& input, const HybridSetup& setup, HybridState start);

// Both models and the oxygen load over minutes at one depth.
void hold_depth(HybridState& state, double minutes, const core::InspiredPressures& inspired, double ambient_bar);

// Both models and the oxygen load (at the mean ppO2) over a linear depth change.
void change_depth(HybridState& state, double minutes, const core::InspiredPressures& start, double start_ambient_bar,
                  const core::InspiredPressures& end, double end_ambient_bar);

// The row ceiling of a state at gfLow under the hybrid settings.
double row_ceiling_m(const HybridState& state, const input::PlanConfig& config, const HybridSetup& setup);

// A row of the hybrid solvers: no tissues, gas detail, loop mode or limit figure.
core::RuntimeRow hybrid_row(const input::PlanConfig& config, core::StepType type, double time_min, double depth_m,
                            double ceiling_m, std::string gas_label, double ppo2_bar, const core::OxygenLoad& load);

// The first gas without a switch depth that is a bottom gas or an onboard diluent, else 0: the gas
// the search starts on.
std::size_t search_start_gas(std::span<const gas::ResolvedGas> gases);

// The Bühlmann plan of an input without gases under a hybrid algorithm: plan_with_model's outcome,
// one hybridFallback warning ("{solver}: no gases configured. …") and the fallback's hybrid output.
plan::PlanOutcome plan_no_gas_fallback(const input::PlanInput& input, std::string_view algorithm_name);

// The hybrid output of a fallback: no frontier, no timeline, zero figures, fractions 0.5, Balanced.
plan::HybridOutput fallback_hybrid_output(std::string reason);

}  // namespace benthorix::engine::hybrid
