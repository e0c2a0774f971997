#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::plan {

// The plan input read from the value of the argument `input`; a refused value is the reader's
// message alone.
std::expected<input::PlanInput, std::string> read_plan_dive_input(const nlohmann::json& value);

// The blocking part of plan_dive: owns the input and plans it (never fails).
PlanOutcome plan_dive_blocking_task(input::PlanInput plan);

// Passes ppN2 and ppHe of every row's gas detail through the output mark; nothing else is marked.
void mark_outcome(PlanOutcome& outcome);

// The answer text of a plan: the marked outcome as compact JSON with sorted keys.
std::string plan_answer_text(PlanOutcome outcome);

}  // namespace benthorix::engine::plan
