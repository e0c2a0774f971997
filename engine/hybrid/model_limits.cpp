/*
 * Works out how close the tissue tensions of both models are to their M-values. The ratio
 * functions keep the worst compartment and the risk sums add up the excess of all usable ones,
 * with the M-value computed anew for the given ambient pressure. Nothing is stored between calls.
 */
#include "engine/hybrid/model_limits.hpp"

#include <cmath>

#include "engine/planner/buhlmann/mixed_coefficients.hpp"
#include "engine/planner/buhlmann/zhl16c_coefficients.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/thalmann/tension_spans.hpp"

namespace benthorix::engine::hybrid {
namespace {

using planner::buhlmann::kZhl16cCompartmentCount;

// Divides by the M-value, so callers first check that it is above kSmallestMValueBar. A tension of
// 2.2 bar against 2.0 gives 0.1 and so 0.01; a tension at or below the limit gives 0 and cannot
// offset another compartment.
double squared_excess(double tension_bar, double m_value_bar) {
  const double excess = std::fmax(0.0, (tension_bar - m_value_bar) / m_value_bar);
  return excess * excess;
}

}  // namespace

BuhlmannCoefficients buhlmann_coefficients(std::size_t compartment, double n2_bar, double he_bar) {
  const auto [a, b] = planner::buhlmann::mixed_coefficients(compartment, n2_bar, he_bar);
  return {a, b};
}

double buhlmann_m_value(std::size_t compartment, double n2_bar, double he_bar, double ambient_bar) {
  const auto [a, b] = buhlmann_coefficients(compartment, n2_bar, he_bar);
  return a + ambient_bar / b;
}

double thalmann_m_value(const thalmann::ThalmannCompartment& row, double ambient_bar, double surface_bar) {
  // Below 0.3 bar the clamp makes the difference negative even at the surface: 0.226 - 0.3 is
  // -0.074, and a positive slope then puts M under the intercept.
  return row.m_value_intercept + row.m_value_slope * (ambient_bar - planner::model_surface_pressure(surface_bar));
}

double buhlmann_ratio(TensionsView state, double ambient_bar) {
  double largest = 0.0;
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    const double n2 = state.buhlmann.n2_bar[i];
    const double he = state.buhlmann.he_bar[i];
    const double m = buhlmann_m_value(i, n2, he, ambient_bar);
    // The comparison is also false for a NaN, so such a compartment is skipped as well.
    if (m > kSmallestMValueBar) largest = std::fmax(largest, (n2 + he) / m);
  }
  return largest;
}

double thalmann_ratio(TensionsView state, double ambient_bar, double surface_bar) {
  const auto rows = state.thalmann_rows();
  // Must come before the loop, which indexes both tension spans by the number of rows.
  thalmann::require_compartment_count(state.thalmann_n2, state.thalmann_he, rows.size());
  double largest = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double m = thalmann_m_value(rows[i], ambient_bar, surface_bar);
    if (m > kSmallestMValueBar) largest = std::fmax(largest, (state.thalmann_n2[i] + state.thalmann_he[i]) / m);
  }
  return largest;
}

double buhlmann_risk_sum(TensionsView state, double ambient_bar) {
  double sum = 0.0;
  for (std::size_t i = 0; i < kZhl16cCompartmentCount; ++i) {
    const double n2 = state.buhlmann.n2_bar[i];
    const double he = state.buhlmann.he_bar[i];
    const double m = buhlmann_m_value(i, n2, he, ambient_bar);
    if (m > kSmallestMValueBar) sum += squared_excess(n2 + he, m);
  }
  return sum;
}

double thalmann_risk_sum(TensionsView state, double ambient_bar, double surface_bar) {
  const auto rows = state.thalmann_rows();
  thalmann::require_compartment_count(state.thalmann_n2, state.thalmann_he, rows.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double m = thalmann_m_value(rows[i], ambient_bar, surface_bar);
    if (m > kSmallestMValueBar) sum += squared_excess(state.thalmann_n2[i] + state.thalmann_he[i], m);
  }
  return sum;
}

double buhlmann_surfacing_risk(TensionsView state, double surface_bar) {
  return buhlmann_risk_sum(state, surface_bar);
}

double thalmann_surfacing_risk(TensionsView state, double surface_bar) {
  // The surface also serves as the ambient pressure, so between 0.3 and 1.1 bar the slope term is
  // zero and M is the intercept alone.
  return thalmann_risk_sum(state, surface_bar, surface_bar);
}

}  // namespace benthorix::engine::hybrid
