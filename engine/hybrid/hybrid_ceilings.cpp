/*
 * Turns the tensions of a hybrid state into a ceiling for each model and decides which model
 * controls. Each tolerated pressure is found first and made a depth by one shared conversion.
 * policy_ceiling_depth then applies the conservatism multipliers and the policy, while
 * push_ceiling_sample records both ceilings unscaled, so the two can differ for the same state.
 */
#include "engine/hybrid/hybrid_ceilings.hpp"

#include <cmath>

#include "engine/hybrid/model_limits.hpp"
#include "engine/planner/buhlmann/zhl16c_coefficients.hpp"
#include "engine/thalmann/ceiling.hpp"

namespace benthorix::engine::hybrid {
namespace {

constexpr double kMultiplierTolerance = 1e-6;

double depth_of(double pressure_bar, double surface_bar, double bar_per_metre) {
  // A tolerated 2.0 bar over a 1.0 bar surface at 0.1 bar/m gives 10 m. A pressure below the
  // surface gives 0, and so does NaN, because fmax returns its other argument.
  return std::fmax(0.0, (pressure_bar - surface_bar) / bar_per_metre);
}

bool differs_from_one(double multiplier) { return std::fabs(multiplier - 1.0) > kMultiplierTolerance; }

}  // namespace

double buhlmann_tolerated_pressure(TensionsView state, double gf) {
  // Starting from the surface pressure sets the floor, since fmax can only raise it.
  double tolerated = state.surface_pressure_bar;
  for (std::size_t i = 0; i < planner::buhlmann::kZhl16cCompartmentCount; ++i) {
    const double n2 = state.buhlmann.n2_bar[i];
    const double he = state.buhlmann.he_bar[i];
    const auto [a, b] = buhlmann_coefficients(i, n2, he);
    // At gf 1 this is the plain limit (tension − a)·b; a lower gf moves it towards the tension
    // itself. With tension 3.0, a 0.5 and b 0.8, gf 1 gives 2.0 bar and gf 0.5 gives 2.75 / 1.125
    // ≈ 2.44 bar.
    tolerated = std::fmax(tolerated, (n2 + he - a * gf) / (gf / b + 1.0 - gf));
  }
  return tolerated;
}

double buhlmann_ceiling_depth(TensionsView state, double gf, double surface_bar, double bar_per_metre) {
  return depth_of(buhlmann_tolerated_pressure(state, gf), surface_bar, bar_per_metre);
}

double thalmann_ceiling_pressure(TensionsView state) {
  return thalmann::ceiling_pressure(state.thalmann_rows(), state.thalmann_n2, state.thalmann_he,
                                    state.surface_pressure_bar);
}

double thalmann_ceiling_depth(TensionsView state, double surface_bar, double bar_per_metre) {
  return depth_of(thalmann_ceiling_pressure(state), surface_bar, bar_per_metre);
}

double combine_ceilings(input::CeilingPolicy policy, double buhlmann_m, double thalmann_m) {
  switch (policy) {
    case input::CeilingPolicy::BuhlmannOnly:
      return buhlmann_m;
    case input::CeilingPolicy::ThalmannOnly:
      return thalmann_m;
    case input::CeilingPolicy::MaxCeiling:
    case input::CeilingPolicy::WeightedRisk:
      break;
  }
  // Reached by the policies that break out of the switch; fmax takes the deeper ceiling and passes
  // over a NaN.
  return std::fmax(buhlmann_m, thalmann_m);
}

PolicyCeiling policy_ceiling_depth(TensionsView state, double gf, double surface_bar, double bar_per_metre,
                                   const input::HybridPlanConfig& settings) {
  const double buhlmann_multiplier = settings.buhlmann_conservatism_multiplier;
  // Dividing lowers gf for a multiplier above 1 and so deepens the ceiling: 0.8 / 1.25 = 0.64. The
  // first test keeps zero and negative multipliers out of the division.
  const double scaled_gf = buhlmann_multiplier > kMultiplierTolerance && differs_from_one(buhlmann_multiplier)
                               ? gf / buhlmann_multiplier
                               : gf;
  const double buhlmann_m = buhlmann_ceiling_depth(state, scaled_gf, surface_bar, bar_per_metre);
  double thalmann_m = thalmann_ceiling_depth(state, surface_bar, bar_per_metre);
  // The factor acts on the depth, not the pressure: 10 m times 1.2 becomes 12 m, while a ceiling
  // at the surface stays at 0.
  if (differs_from_one(settings.thalmann_conservatism_multiplier)) thalmann_m *= settings.thalmann_conservatism_multiplier;
  // The scaled Thalmann depth is returned beside the result even when the policy ignores it.
  return {combine_ceilings(settings.ceiling_policy, buhlmann_m, thalmann_m), thalmann_m};
}

// Ceilings of 12.0 and 12.1 m count as equal, 12.0 and 12.5 m do not.
plan::ControllingModel sample_controlling_model(double buhlmann_m, double thalmann_m) {
  if (std::fabs(buhlmann_m - thalmann_m) < kEqualCeilingsM) return plan::ControllingModel::Equal;
  return thalmann_m >= buhlmann_m ? plan::ControllingModel::Thalmann : plan::ControllingModel::Buhlmann;
}

// Agrees with sample_controlling_model for all finite depths, as near ties are settled first. With
// a NaN every comparison is false, so this one answers Thalmann and the other Bühlmann.
plan::ControllingModel stop_controlling_model(double buhlmann_m, double thalmann_m) {
  if (std::fabs(buhlmann_m - thalmann_m) < kEqualCeilingsM) return plan::ControllingModel::Equal;
  return buhlmann_m > thalmann_m ? plan::ControllingModel::Buhlmann : plan::ControllingModel::Thalmann;
}

void push_ceiling_sample(std::vector<plan::HybridCeilingSample>& samples, TensionsView state, double time_min,
                         double depth_m, double gf, double surface_bar, double bar_per_metre) {
  const double buhlmann_m = buhlmann_ceiling_depth(state, gf, surface_bar, bar_per_metre);
  const double thalmann_m = thalmann_ceiling_depth(state, surface_bar, bar_per_metre);
  samples.push_back({.time_min = time_min,
                     .depth_m = depth_m,
                     .bhl_ceiling_m = buhlmann_m,
                     .thal_ceiling_m = thalmann_m,
                     .controlling = sample_controlling_model(buhlmann_m, thalmann_m)});
}

// Returning by value copies the row member by member, which separates the two only while its
// members own their data.
plan::FrontierCandidate clone_frontier_row(const plan::FrontierCandidate& row) { return row; }

}  // namespace benthorix::engine::hybrid
