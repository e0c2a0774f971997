#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

inline constexpr double kDensityAdvisoryGl = 5.2;
inline constexpr double kDensityLimitGl = 6.2;

// Density of a mix, g/L, at an ambient pressure (bar); a water temperature within [-5, 50] °C
// scales the 0 °C density by 273.15 / (T + 273.15), any other (or none) leaves it at 0 °C.
double mix_density(double fo2, double fhe, double ambient_bar, std::optional<double> water_temperature_c);

// The gasDensityAboveAdvisory and gasDensityAboveLimit warnings of each label and circuit whose
// density passes 5.2 or 6.2 g/L, carrying the peak density, sorted by crossing time. A label no
// plan gas has is not judged; the loop-failure rule of the depth checks applies. Never fails.
std::vector<plan::PlanWarning> check_gas_density(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows,
                                                 bool is_loop_failure, double failure_time_min);
// The same from the rows' segment_spans and the plan's label_plan_gases, computed once by a caller
// that runs several checks.
std::vector<plan::PlanWarning> check_gas_density(const input::PlanInput& plan, std::span<const SegmentSpan> spans,
                                                 std::span<const LabelledGas> gases, bool is_loop_failure,
                                                 double failure_time_min);

}  // namespace benthorix::engine::gas
