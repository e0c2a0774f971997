#pragma once

#include <span>
#include <vector>

#include "engine/planner/compartment_report.hpp"
#include "engine/thalmann/parameter_set.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::thalmann {

// One row per compartment in table order at ambient pressure P_amb (bar): loadings, the M-value
// c4 + c5 × (P_amb − P_ref), saturation and gradient percentages, and the leading and
// controlling compartments. Throws InvariantViolation when the tension lists do not match `rows`.
std::vector<planner::CompartmentReport> tissue_report(std::span<const ThalmannCompartment> rows,
                                                      const ThalmannTissues& tissues, double ambient_bar,
                                                      double reference_bar);

// Marks the greatest saturation as leading and the greatest gradient as controlling. The scan
// keeps its candidate only while it is strictly greater than the next row, so ties and NaN
// comparisons go to the later compartment.
void mark_thalmann_leading_and_controlling(std::span<planner::CompartmentReport> report);

}  // namespace benthorix::engine::thalmann
