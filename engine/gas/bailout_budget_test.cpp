/*
 * Checks how many leading rows a bailout covers, and that the budget function is handed just those
 * rows.
 */
#include "engine/gas/bailout_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace benthorix::engine::gas {
namespace {

std::vector<core::RuntimeRow> rows_of(std::initializer_list<std::pair<double, core::CircuitMode>> figures) {
  std::vector<core::RuntimeRow> rows;
  for (const auto& [time, mode] : figures) rows.push_back(core::RuntimeRow{.time_min = time, .mode = mode});
  return rows;
}

TEST(BailoutBudgetRowCount, CoversTheRowsUpToTheBailoutAndEveryLoopRow) {
  using enum core::CircuitMode;
  const auto rows = rows_of({{0, CC}, {10, CC}, {20, CC}, {21, CC}, {25, OC}, {30, OC}});
  struct Case {
    double bailout_at_min;
    std::size_t expected;
  };
  // At 20.0 the time search finds three rows and the last CC row, at index 3, lifts that to 4. At
  // 25.0 one open-circuit row is included, and 40.0 lies past the end.
  const Case cases[] = {{20.0, 4}, {21.0, 4}, {20.0 + 1e-10, 4}, {25.0, 5}, {40.0, 6}};
  for (const Case& c : cases) EXPECT_EQ(bailout_budget_row_count(rows, c.bailout_at_min), c.expected) << c.bailout_at_min;
  // A bailout before the last loop row still covers every loop row.
  EXPECT_EQ(bailout_budget_row_count(rows, 5.0), 4u);
  // With no loop row to extend the count, only the row at 0 min is covered.
  EXPECT_EQ(bailout_budget_row_count(rows_of({{0, OC}, {10, OC}}), 5.0), 1u);
  EXPECT_EQ(bailout_budget_row_count({}, 5.0), 0u);
}

TEST(BudgetAtBailoutPoint, ReplacesTheBudgetWithTheOneOverTheLoopRows) {
  using enum core::CircuitMode;
  plan::PlanOutcome outcome;
  outcome.steps = rows_of({{0, CC}, {10, CC}, {12, OC}, {20, OC}});
  std::size_t seen = 0;
  // The stub records how many rows it received: those at 0 and 10 min.
  budget_at_bailout_point({}, outcome, 10.0, [&](const input::PlanInput&, const std::vector<core::RuntimeRow>& rows) {
    seen = rows.size();
    return std::optional<plan::CcrGasBudget>(plan::CcrGasBudget{});
  });
  EXPECT_EQ(seen, 2u);
  EXPECT_TRUE(outcome.summary.ccr_gas_plan);
}

}  // namespace
}  // namespace benthorix::engine::gas
