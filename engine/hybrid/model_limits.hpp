#pragma once

#include <cstddef>
#include <span>

#include "engine/hybrid/hybrid_state.hpp"
#include "engine/thalmann/parameter_set.hpp"

// The two models' M-values and what the hybrid search scores against them: the largest tension
// ratio (a label's criteria) and the squared supersaturation sums (leg risk and surfacing risk).
// Pressures are absolute bar. One copy serves the search and its row assembly.
namespace benthorix::engine::hybrid {

// An M-value at or below this (bar) cannot be divided by: its compartment counts 0 or is skipped.
inline constexpr double kSmallestMValueBar = 1e-9;

// ZHL-16C a (bar) and b of compartment i, weighted by its N2 and He tensions; the N2 pair when
// the tensions sum to less than 1e-12.
struct BuhlmannCoefficients {
  double a;
  double b;
};
BuhlmannCoefficients buhlmann_coefficients(std::size_t compartment, double n2_bar, double he_bar);

// The Bühlmann M-value a + P/b of compartment i at ambient_bar.
double buhlmann_m_value(std::size_t compartment, double n2_bar, double he_bar, double ambient_bar);

// The Thalmann M-value c4 + c5·(P − s) of a compartment row at ambient_bar, s being surface_bar
// clamped to [0.3, 1.1] (1.01325 when not finite).
double thalmann_m_value(const thalmann::ThalmannCompartment& row, double ambient_bar, double surface_bar);

// Largest (N2 + He) / M over the 16 Bühlmann compartments at ambient_bar; 0 when none has a usable M.
double buhlmann_ratio(TensionsView state, double ambient_bar);
// The same against the Thalmann M-values of the state's set; 0 for a set without compartments.
double thalmann_ratio(TensionsView state, double ambient_bar, double surface_bar);

// Σ max(0, (N2 + He − M) / M)² over the Bühlmann compartments at ambient_bar (sumB), compartments
// without a usable M skipped.
double buhlmann_risk_sum(TensionsView state, double ambient_bar);
// The same against the Thalmann M-values (sumT).
double thalmann_risk_sum(TensionsView state, double ambient_bar, double surface_bar);

// The risk sums at the surface pressure itself: what a state would carry if it surfaced now.
double buhlmann_surfacing_risk(TensionsView state, double surface_bar);
double thalmann_surfacing_risk(TensionsView state, double surface_bar);

}  // namespace benthorix::engine::hybrid
