#pragma once

#include <vector>

#include "engine/hybrid/hybrid_state.hpp"
#include "engine/input/hybrid_config.hpp"
#include "engine/plan/hybrid_output.hpp"

// Both models' ceilings of a hybrid state, as the solvers write them into rows and samples and the
// search tests its dwells against them. Depths are metres below the given surface pressure, never
// below 0; surface_bar is the plan's own (unclamped) surface pressure.
namespace benthorix::engine::hybrid {

// Two ceilings closer than this (m) control together.
inline constexpr double kEqualCeilingsM = 0.15;

// The Bühlmann tolerated ambient pressure (bar) at gradient factor gf, taken as given: the largest
// over the compartments of (N2 + He − a·gf) / (gf/b + 1 − gf), tension-weighted a and b, never
// below the state's surface pressure; a compartment that gives NaN is passed over.
double buhlmann_tolerated_pressure(TensionsView state, double gf);
// That pressure as a depth: max(0, (P − surface_bar) / bar_per_metre).
double buhlmann_ceiling_depth(TensionsView state, double gf, double surface_bar, double bar_per_metre);

// The Thalmann tolerated ambient pressure (bar) of the state's set, with the state's surface
// pressure as the reference. Throws InvariantViolation when the tension lists do not fit the set.
double thalmann_ceiling_pressure(TensionsView state);
// max(0, (Thalmann ceiling pressure − surface_bar) / bar_per_metre).
double thalmann_ceiling_depth(TensionsView state, double surface_bar, double bar_per_metre);

// The row ceiling under a policy from the two (already scaled) ceiling depths: BuhlmannOnly the
// Bühlmann one, ThalmannOnly the Thalmann one, MaxCeiling and WeightedRisk the deeper, and the
// Thalmann one where the Bühlmann one is not a number.
double combine_ceilings(input::CeilingPolicy policy, double buhlmann_m, double thalmann_m);

struct PolicyCeiling {
  double ceiling_m = 0.0;   // the ceiling by policy
  double thalmann_m = 0.0;  // the scaled Thalmann ceiling
  bool operator==(const PolicyCeiling&) const = default;
};

// The ceiling by the hybrid settings: the Bühlmann ceiling at gf / buhlmannConservatismMultiplier
// (the multiplier ignored at or below 1e-6 and within 1e-6 of 1), the Thalmann ceiling times
// thalmannConservatismMultiplier (ignored within 1e-6 of 1), combined by ceilingPolicy.
PolicyCeiling policy_ceiling_depth(TensionsView state, double gf, double surface_bar, double bar_per_metre,
                                   const input::HybridPlanConfig& settings);

// Equal when the two ceilings are less than 0.15 m apart, else Thalmann when its ceiling is the
// deeper or equal, else Bühlmann (the rule of the timeline samples).
plan::ControllingModel sample_controlling_model(double buhlmann_m, double thalmann_m);
// Equal when less than 0.15 m apart, else Bühlmann when its ceiling is deeper, else Thalmann (the
// rule of a frontier stop).
plan::ControllingModel stop_controlling_model(double buhlmann_m, double thalmann_m);

// Appends the sample at time_min and depth_m: the Bühlmann ceiling at plain gf, the Thalmann
// ceiling without multiplier, and the model that controls.
void push_ceiling_sample(std::vector<plan::HybridCeilingSample>& samples, TensionsView state, double time_min,
                         double depth_m, double gf, double surface_bar, double bar_per_metre);

// A copy of a frontier row that shares nothing with it, stops and gas labels included.
plan::FrontierCandidate clone_frontier_row(const plan::FrontierCandidate& row);

}  // namespace benthorix::engine::hybrid
