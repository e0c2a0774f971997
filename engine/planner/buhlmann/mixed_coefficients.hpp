#pragma once

#include <cstddef>

#include "engine/planner/buhlmann/zhl16c_coefficients.hpp"

namespace benthorix::engine::planner::buhlmann {

// The a (bar) and b of a compartment holding both gases: the N2 and He values weighted by the
// tensions, the N2 pair alone for an empty compartment.
struct MixedCoefficients {
  double a;
  double b;
};

constexpr MixedCoefficients mixed_coefficients(std::size_t compartment, double p_n2_bar, double p_he_bar) {
  const Zhl16cCompartment& row = kZhl16cCoefficients[compartment];
  const double total = p_n2_bar + p_he_bar;
  if (total < kEmptyTissueBar) return {row.n2_a, row.n2_b};
  return {(row.n2_a * p_n2_bar + row.he_a * p_he_bar) / total, (row.n2_b * p_n2_bar + row.he_b * p_he_bar) / total};
}

}  // namespace benthorix::engine::planner::buhlmann
