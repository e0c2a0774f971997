#pragma once

#include <optional>
#include <span>

#include "engine/thalmann/parameter_set.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::thalmann {

// Largest over the compartments of max((n2 + he − c4) / c5 + P_ref, P_ref), NaN operands ignored;
// no validity fallback. Throws InvariantViolation when the tension lists do not match `rows`.
double tolerated_pressure(std::span<const ThalmannCompartment> rows, const ThalmannTissues& tissues,
                          double reference_bar);
// The same on tensions held as two spans (N2, He); the form above forwards here.
double tolerated_pressure(std::span<const ThalmannCompartment> rows, std::span<const double> n2,
                          std::span<const double> he, double reference_bar);

// The tolerated ambient pressure in bar, never below P_ref; P_ref when the maximum is not a
// positive finite pressure. Throws InvariantViolation when P_ref is not one either.
double ceiling_pressure(std::span<const ThalmannCompartment> rows, const ThalmannTissues& tissues,
                        double reference_bar);
// The same on tensions held as two spans (N2, He); the form above forwards here.
double ceiling_pressure(std::span<const ThalmannCompartment> rows, std::span<const double> n2,
                        std::span<const double> he, double reference_bar);

// The ceiling as a depth in metres: none within 1e-6 bar of P_ref, else
// max((ceiling − P_surf) / bar per metre, 0), an infinite depth counting as 0.
std::optional<double> ceiling_depth(std::span<const ThalmannCompartment> rows, const ThalmannTissues& tissues,
                                    double reference_bar, double surface_bar, double bar_per_metre);

}  // namespace benthorix::engine::thalmann
