#pragma once

#include <span>

#include "engine/planner/compartment_report.hpp"

namespace benthorix::engine::planner {

// Sets is_leading on the row with the greatest saturation_percent and is_controlling on the row
// with the greatest gf_percent, clearing both elsewhere; a tie goes to the higher index.
// A NaN value never wins against a number. Does nothing on an empty report.
void mark_leading_and_controlling(std::span<CompartmentReport> report);

}  // namespace benthorix::engine::planner
