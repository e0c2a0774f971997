/*
 * Recomputes a plan's loop gas budget over the leading rows a bailout covers, and overwrites the
 * one in the summary.
 */
#include "engine/gas/bailout_budget.hpp"

#include <algorithm>

namespace benthorix::engine::gas {

std::size_t bailout_budget_row_count(std::span<const core::RuntimeRow> rows, double bailout_at_min) {
  // A binary search, so rows must be in ascending time order.
  const auto first_after = std::ranges::upper_bound(rows, bailout_at_min + 1e-9, {}, &core::RuntimeRow::time_min);
  std::size_t count = static_cast<std::size_t>(first_after - rows.begin());
  // Looks backwards for the last loop row beyond count, so the result can only grow.
  for (std::size_t i = rows.size(); i > count; --i) {
    if (rows[i - 1].mode == core::CircuitMode::CC) {
      count = i;
      break;
    }
  }
  return count;
}

void budget_at_bailout_point(const input::PlanInput& input, plan::PlanOutcome& outcome, double bailout_at_min,
                             const CcrBudgetOf& budget) {
  const std::size_t count = bailout_budget_row_count(outcome.steps, bailout_at_min);
  const std::vector<core::RuntimeRow> loop_rows(outcome.steps.begin(),
                                                outcome.steps.begin() + static_cast<std::ptrdiff_t>(count));
  outcome.summary.ccr_gas_plan = budget(input, loop_rows);
}

}  // namespace benthorix::engine::gas
