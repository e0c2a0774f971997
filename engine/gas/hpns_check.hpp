#pragma once

#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/planned_gas.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// One hpnsRisk warning per label and circuit for a helium mix taken deeper than 150 m, timed where
// it first passes 150.000001 m; the loop-failure rule of the other depth checks applies. Never fails.
std::vector<plan::PlanWarning> check_hpns(std::span<const input::PlannedGas> planned,
                                          std::span<const core::RuntimeRow> rows, bool is_loop_failure,
                                          double failure_time_min);
// The same from the plan's label_plan_gases and the rows' segment_spans, computed once by a caller
// that runs several checks.
std::vector<plan::PlanWarning> check_hpns(std::span<const LabelledGas> gases,
                                          std::span<const SegmentSpan> spans, bool is_loop_failure,
                                          double failure_time_min);

}  // namespace benthorix::engine::gas
