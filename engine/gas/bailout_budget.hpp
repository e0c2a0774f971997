#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/ccr_gas_budget.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::gas {

// The closed-circuit gas budget of a plan over a stretch of its rows; nullopt for open circuit.
using CcrBudgetOf =
    std::function<std::optional<plan::CcrGasBudget>(const input::PlanInput&, const std::vector<core::RuntimeRow>&)>;

// How many leading rows the loop budget of a bailout at bailout_at_min covers: the rows up to that
// time (1e-9 allowance), and at least every row breathed on the loop.
std::size_t bailout_budget_row_count(std::span<const core::RuntimeRow> rows, double bailout_at_min);

// Replaces the outcome's closed-circuit budget by `budget` over the rows before the bailout point.
void budget_at_bailout_point(const input::PlanInput& input, plan::PlanOutcome& outcome, double bailout_at_min,
                             const CcrBudgetOf& budget);

}  // namespace benthorix::engine::gas
