/*
 * Finds the lowest ambient pressure the compartments tolerate and offers it as a pressure or a
 * depth. The tissue forms unpack their tensions into spans, and both ceilings build on
 * tolerated_pressure. They treat an unusable maximum differently: the pressure falls back to the
 * reference, the depth becomes 0.
 */
#include "engine/thalmann/ceiling.hpp"

#include <cmath>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/quantity.hpp"
#include "engine/thalmann/tension_spans.hpp"

namespace benthorix::engine::thalmann {

double tolerated_pressure(std::span<const ThalmannCompartment> rows, const ThalmannTissues& tissues,
                          double reference_bar) {
  return tolerated_pressure(rows, std::span<const double>(tissues.n2), std::span<const double>(tissues.he),
                            reference_bar);
}

double tolerated_pressure(std::span<const ThalmannCompartment> rows, std::span<const double> n2,
                          std::span<const double> he, double reference_bar) {
  // Must come before the loop, which indexes both lists by the row count.
  require_compartment_count(n2, he, rows.size());
  double ceiling = reference_bar;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double tolerated = ((n2[i] + he[i]) - rows[i].m_value_intercept) / rows[i].m_value_slope + reference_bar;
    // fmax returns the other operand when one is NaN, so a NaN tension leaves this compartment at
    // the reference.
    const double candidate = std::fmax(tolerated, reference_bar);
    ceiling = i == 0 ? candidate : std::fmax(ceiling, candidate);
  }
  return ceiling;
}

double ceiling_pressure(std::span<const ThalmannCompartment> rows, const ThalmannTissues& tissues,
                        double reference_bar) {
  return ceiling_pressure(rows, std::span<const double>(tissues.n2), std::span<const double>(tissues.he),
                          reference_bar);
}

double ceiling_pressure(std::span<const ThalmannCompartment> rows, std::span<const double> n2,
                        std::span<const double> he, double reference_bar) {
  const double ceiling = tolerated_pressure(rows, n2, he, reference_bar);
  if (core::AmbientPressureBar::make(ceiling)) return ceiling;
  // The reference is validated only here, so a bad one goes unnoticed while the maximum itself is
  // valid.
  return core::AmbientPressureBar::invariant(reference_bar, core::reason::kSurfaceIsAmbient).value();
}

std::optional<double> ceiling_depth(std::span<const ThalmannCompartment> rows, const ThalmannTissues& tissues,
                                    double reference_bar, double surface_bar, double bar_per_metre) {
  const double ceiling = tolerated_pressure(rows, tissues, reference_bar);
  if (reference_bar + 1e-6 >= ceiling) return std::nullopt;
  // The depth is measured from surface_bar, not the reference, so a ceiling of 1.1 bar under a 1.3
  // bar surface would be negative without the floor at 0.
  const double depth = std::fmax((ceiling - surface_bar) / bar_per_metre, 0.0);
  return std::isinf(depth) ? 0.0 : depth;
}

}  // namespace benthorix::engine::thalmann
