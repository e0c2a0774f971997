/*
 * Builds air-saturated tissues and carries them through time at the surface. air_inspired_n2
 * supplies the N2 pressure for both jobs, so a long interval tends towards the same tensions that
 * initial_state sets. The variant forms look up the compartment count or rates of their set and
 * pass them on.
 */
#include "engine/thalmann/tissue_state.hpp"

#include <cmath>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/quantity.hpp"
#include "engine/core/water.hpp"
#include "engine/thalmann/kernel.hpp"

namespace benthorix::engine::thalmann {

namespace {
// The two fractions add up to 1, so this air holds no other gas.
constexpr double kAirNitrogenFraction = 0.7902;
constexpr double kAirOxygenFraction = 0.2098;
}  // namespace

double air_inspired_n2(double pressure_bar) {
  // A NaN pressure stays NaN: zero tensions would pass a broken pressure off as clean tissues.
  const double alveolar = pressure_bar - core::kAlveolarWaterVapourBar;
  // At 1.01325 bar this gives 0.95055 × 0.7902, about 0.7511 bar.
  return (alveolar < 0.0 ? 0.0 : alveolar) * kAirNitrogenFraction;
}

ThalmannTissues initial_state(std::size_t compartment_count, double surface_bar) {
  const double n2 = air_inspired_n2(surface_bar);
  return ThalmannTissues{std::vector<double>(compartment_count, n2), std::vector<double>(compartment_count, 0.0)};
}

void surface_interval(std::span<const CompartmentRates> rates, ThalmannTissues& tissues, double t_min,
                      double surface_bar) {
  if (t_min <= 0.0) return;
  const double p_n2 = air_inspired_n2(surface_bar);
  // The order decides which reason is reported when several checks would fail, and all of them run
  // before step changes the tissues.
  core::PartialPressureBar::invariant(p_n2, core::reason::kInertAirAtSurface);
  core::PpO2Bar::invariant(kAirOxygenFraction * surface_bar, core::reason::kPpO2AirAtSurface);
  core::AmbientPressureBar::invariant(surface_bar, core::reason::kSurfaceIsAmbient);
  step(rates, tissues, t_min, p_n2, 0.0, surface_bar);
}

ThalmannState initial_state_for_variant(input::ThalmannVariant variant, double surface_bar) {
  return {variant, initial_state(parameter_set(variant).compartments.size(), surface_bar)};
}

void surface_interval_for_variant(ThalmannState& state, double t_min, double surface_bar) {
  surface_interval(rates_for(state.variant), state.tissues, t_min, surface_bar);
}

}  // namespace benthorix::engine::thalmann
