#pragma once

#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// One ppo2BelowHypoxicFloor warning per gas label whose ppO2 falls below min(0.2095 × surface
// pressure, 0.16) bar somewhere on the runtime, timed where it first does. A descent is judged at
// its shallow end. Never fails.
std::vector<plan::PlanWarning> check_hypoxic_gases(const input::PlanInput& plan,
                                                   std::span<const core::RuntimeRow> rows);
// The same with the rows' segment_spans (one per row) and the plan's label_plan_gases, computed once
// by a caller that runs several checks.
std::vector<plan::PlanWarning> check_hypoxic_gases(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows,
                                                   std::span<const SegmentSpan> spans,
                                                   std::span<const LabelledGas> gases);

}  // namespace benthorix::engine::gas
