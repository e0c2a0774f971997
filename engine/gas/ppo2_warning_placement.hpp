#pragma once

#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// Moves each timed ppo2BottomExceeded (limit: the plan's bottom ppO2 as configured) and
// ppo2AbsoluteExceeded (1.6 bar) warning back to the moment the runtime first passed its limit,
// never past an earlier level and never later. Other warnings and other fields stay as they are.
void place_ppo2_warnings(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows,
                         std::vector<plan::PlanWarning>& warnings);
// The same from the rows' segment_spans and the plan's label_plan_gases, computed once by a caller
// that runs several checks.
void place_ppo2_warnings(const input::PlanInput& plan, std::span<const SegmentSpan> spans,
                         std::span<const LabelledGas> gases, std::vector<plan::PlanWarning>& warnings);

}  // namespace benthorix::engine::gas
