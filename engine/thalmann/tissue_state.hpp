#pragma once

#include <cstddef>
#include <span>

#include "engine/thalmann/rates.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::thalmann {

// Inspired N2 of air at an ambient pressure: 0.7902 × max(P − 0.0627, 0) bar; NaN stays NaN.
double air_inspired_n2(double pressure_bar);

// Air-saturated tissues of `compartment_count` compartments at surface pressure P (bar, not
// clamped here): every N2 tension air_inspired_n2(P), every He tension 0.
ThalmannTissues initial_state(std::size_t compartment_count, double surface_bar);

// t minutes at the surface on air, the surface pressure being the crossover. Does nothing for
// t ≤ 0. A surface pressure that is not finite and above 0 throws InvariantViolation.
void surface_interval(std::span<const CompartmentRates> rates, ThalmannTissues& tissues, double t_min,
                      double surface_bar);

// A new state of the variant's set, air-saturated at surface pressure P (bar, not clamped here).
ThalmannState initial_state_for_variant(input::ThalmannVariant variant, double surface_bar);

// surface_interval with the rates of the state's own set.
void surface_interval_for_variant(ThalmannState& state, double t_min, double surface_bar);

}  // namespace benthorix::engine::thalmann
