#pragma once

#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/planned_gas.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// One heliumFreeGasTooDeep warning per label and circuit for a helium-free gas taken past 40 m on
// the loop or 55 m on open circuit, timed where it first passes. In a loop-failure scenario the
// loop segments after the failure time are not judged. Never fails.
std::vector<plan::PlanWarning> check_narcotic_depth(std::span<const input::PlannedGas> planned,
                                                    std::span<const core::RuntimeRow> rows, bool is_loop_failure,
                                                    double failure_time_min);
// The same from the plan's label_plan_gases and the rows' segment_spans, computed once by a caller
// that runs several checks.
std::vector<plan::PlanWarning> check_narcotic_depth(std::span<const LabelledGas> gases,
                                                    std::span<const SegmentSpan> spans, bool is_loop_failure,
                                                    double failure_time_min);

}  // namespace benthorix::engine::gas
