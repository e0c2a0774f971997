/*
 * Checks the level waypoints and the gas ledger on small hand-built schedules at 30 m. The cases
 * cover a sized open-circuit cylinder, a gas without a size, and the choice of bailout on a
 * rebreather. Each test fills outcome.steps itself and calls build_level_gas_tables directly, so
 * no solver takes part.
 */
#include "engine/plan/level_gas_tables.hpp"

#include <gtest/gtest.h>

#include "engine/plan/entry_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasUseType;
using input::PlanInput;
using testing::make_gas;
using testing::minutes_level;

input::PlannedGas cylinder(double o2_percent, GasUseType use, double size_l, double fill_bar) {
  input::PlannedGas gas = make_gas(o2_percent, use);
  gas.tank_size_l = size_l;
  gas.working_pressure_bar = fill_bar;
  return gas;
}

input::PlannedGas trimix(double o2_percent, double he_percent, GasUseType use, double size_l, double fill_bar) {
  input::PlannedGas gas = cylinder(o2_percent, use, size_l, fill_bar);
  gas.he_percent = he_percent;
  return gas;
}

// Descent row, one Level row per minute at 30 m for `minutes`, then the ascent.
std::vector<core::RuntimeRow> level_schedule(int minutes, const std::string& gas) {
  // For 10 minutes the rows are the descent at 1.5, level rows from 2.5 to 11.5, and the ascent at
  // 15.0. The last level row is therefore at 1.5 plus the minutes, which the tests use as the
  // expected runtime.
  std::vector<core::RuntimeRow> rows{
      core::RuntimeRow{.time_min = 1.5, .depth_m = 30.0, .gas = gas, .step_type = core::StepType::Descent}};
  for (int m = 1; m <= minutes; ++m)
    rows.push_back(
        core::RuntimeRow{.time_min = 1.5 + m, .depth_m = 30.0, .gas = gas, .step_type = core::StepType::Level});
  rows.push_back(core::RuntimeRow{.time_min = 5.0 + minutes, .depth_m = 0.0, .gas = gas,
                                  .step_type = core::StepType::Ascent});
  return rows;
}

TEST(LevelGasTables, OpenCircuitWaypointAtTheLastLevelRow) {
  PlanInput plan = testing::valid_plan();
  // The schedule never visits 20 m, so the second level ends up without a row range.
  plan.levels = {minutes_level(30.0, 10.0), minutes_level(20.0, 0.0)};
  plan.gases = {cylinder(21.0, GasUseType::BottomGas, 12.0, 200.0)};
  PlanOutcome outcome;
  outcome.steps = level_schedule(10, "air");
  build_level_gas_tables(plan, outcome);

  ASSERT_EQ(outcome.summary.level_gas_ledger.size(), 2u);
  const GasWaypointRow& first = outcome.summary.level_gas_ledger[0];
  EXPECT_EQ(first.level_index, 0u);
  EXPECT_EQ(first.runtime_min, 11.5);
  EXPECT_EQ(first.gas_name, "air");
  EXPECT_EQ(first.start_pressure_bar, 200.0);
  ASSERT_TRUE(first.minimum_gas_bar.has_value());
  EXPECT_EQ(first.minimum_gas_bar, first.turn_pressure_bar);
  EXPECT_TRUE(first.reserve_rule.has_value());
  // Litres are derived from the bar figure, so both are present or both are absent.
  EXPECT_EQ(first.deficit_bar.has_value(), first.deficit_l.has_value());
  // A level of no minutes has no rows: only its index and depth.
  EXPECT_EQ(outcome.summary.level_gas_ledger[1],
            (GasWaypointRow{.level_index = 1, .depth_m = 20.0, .runtime_min = 0.0}));
  // Each row names air, which makes a single ledger entry.
  ASSERT_EQ(outcome.summary.gas_ledger.size(), 1u);
}

TEST(LevelGasTables, GasWithoutASizeKeepsOnlyWhereAndWhen) {
  PlanInput plan = testing::valid_plan();
  plan.levels = {minutes_level(30.0, 3.0)};
  plan.gases = {make_gas(21.0, GasUseType::BottomGas)};
  PlanOutcome outcome;
  outcome.steps = level_schedule(3, "air");
  build_level_gas_tables(plan, outcome);
  // The gas name stays unset too, although the rows name air. The runtime is 1.5 + 3 = 4.5.
  EXPECT_EQ(outcome.summary.level_gas_ledger,
            (std::vector<GasWaypointRow>{GasWaypointRow{.level_index = 0, .depth_m = 30.0, .runtime_min = 4.5}}));
}

TEST(LevelGasTables, ClosedCircuitFollowsTheLeanestBreathableBailout) {
  struct Case {
    const char* name;
    std::vector<input::PlannedGas> bailouts;
    std::optional<std::string> followed;
  };
  // In the cases with a winner, the expected gas is listed last, because the pressure check below
  // reads bailouts.back(). Its fill of 230 bar differs from the other's 200, so following the
  // wrong cylinder is noticed.
  const Case cases[] = {
      {"leaner wins", {cylinder(32.0, GasUseType::OcBailout, 11.0, 200.0), cylinder(21.0, GasUseType::OcBailout, 12.0, 230.0)},
       "air"},
      {"later of equals",
       {cylinder(21.0, GasUseType::OcBailout, 11.0, 200.0), trimix(21.0, 35.0, GasUseType::DiluentBailout, 12.0, 230.0)},
       "21/35"},
      {"too rich at depth", {cylinder(50.0, GasUseType::OcBailout, 11.0, 200.0)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput plan = testing::valid_plan();
    plan.config.ccr_mode = true;
    plan.levels = {minutes_level(30.0, 3.0)};
    // At 18% oxygen the diluent is leaner than each bailout listed above, so it would be chosen if
    // the gas use were not taken into account.
    plan.gases = {trimix(18.0, 45.0, GasUseType::CcrDiluent, 3.0, 200.0),
                  cylinder(100.0, GasUseType::CcrOxygen, 3.0, 200.0)};
    for (const auto& gas : c.bailouts) plan.gases.push_back(gas);
    PlanOutcome outcome;
    outcome.steps = level_schedule(3, "air");
    // The rows still name air while running closed circuit. The 21/35 case shows that the label
    // comes from the bailout choice and not from the row.
    for (auto& row : outcome.steps) row.mode = core::CircuitMode::CC;
    build_level_gas_tables(plan, outcome);
    ASSERT_EQ(outcome.summary.level_gas_ledger.size(), 1u);
    const GasWaypointRow& waypoint = outcome.summary.level_gas_ledger[0];
    // When no bailout qualifies, this expects the name to be absent rather than empty.
    EXPECT_EQ(waypoint.gas_name, c.followed);
    if (c.followed) {
      EXPECT_EQ(waypoint.start_pressure_bar, c.bailouts.back().working_pressure_bar);
    } else {
      // Comparing the whole row proves that no pressure or reserve figure was filled in either.
      EXPECT_EQ(waypoint, (GasWaypointRow{.level_index = 0, .depth_m = 30.0, .runtime_min = 4.5}));
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
