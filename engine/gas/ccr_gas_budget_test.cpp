/*
 * Checks the rebreather gas budget from planned gases and hand-made rows through to litres, bar
 * and sufficiency. Most tests run the whole chain through ccr_gas_budget; the last calls the
 * tally, the demands and the kept labels directly to see how the charge depth is chosen. Expected
 * figures are spelled out as products of minutes, pressures and litres, so a changed allowance
 * shows up in the term it belongs to.
 */
#include "engine/gas/ccr_gas_budget.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gas/gas_check_test_rows.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using input::GasUseType;
using plan::GasSufficiency;
using test_rows::cc;
using test_rows::kSaltBarPerMetre;
using test_rows::kSeaLevelBar;
using test_rows::oc;
using test_rows::planned;

// The single 1.3 bar setpoint is what the loop-fill figures below rest on.
input::PlanInput loop_plan(std::vector<input::PlannedGas> gases) {
  auto plan = test_rows::plan_with(std::move(gases));
  plan.config.ccr_mode = true;
  input::CcrSetpoint setpoint;
  setpoint.ppo2_bar = 1.3;
  plan.config.ccr_setpoints = {setpoint};
  return plan;
}

// The gas is taken by value, so the caller's own gas keeps its figures.
input::PlannedGas cylinder(input::PlannedGas gas, double size_l, double fill_bar) {
  gas.tank_size_l = size_l;
  gas.working_pressure_bar = fill_bar;
  return gas;
}

// 40 working minutes on the loop at 30 m, then 20 minutes of stops.
std::vector<core::RuntimeRow> loop_dive() {
  return {cc(0.0, 0.0, "air", 0.7), cc(40.0, 30.0, "air", 1.3, StepType::Level),
          cc(60.0, 6.0, "air", 1.3, StepType::Stop)};
}

TEST(CcrGasBudget, NoneForOpenCircuit) {
  auto plan = loop_plan({planned(21, 0, GasUseType::CcrDiluent)});
  // The loop rows stay in place, so the config flag alone decides the result.
  plan.config.ccr_mode = false;
  EXPECT_FALSE(ccr_gas_budget(plan, loop_dive()).has_value());
}

TEST(CcrGasBudget, OxygenFromMetabolismAndLoopFill) {
  const auto plan = loop_plan({planned(21, 0, GasUseType::CcrDiluent), planned(100, 0, GasUseType::CcrOxygen)});
  const auto budget = ccr_gas_budget(plan, loop_dive());
  ASSERT_TRUE(budget.has_value());
  // 40 working minutes at 3 L/min and 20 stop minutes at 1 L/min make 140 L.
  EXPECT_DOUBLE_EQ(budget->oxygen.breakdown.metabolic_l, 40.0 * 3.0 + 20.0 * 1.0);
  // The gap between 1.3 bar and the 0.2128 bar of oxygen in air at the surface, times 5 L.
  EXPECT_NEAR(budget->oxygen.breakdown.loop_fill_l, (1.3 - 0.21 * kSeaLevelBar) * 5.0, 1e-12);
  EXPECT_NEAR(budget->oxygen.breakdown.loop_fill_l, 5.436, 1e-3);
  // 140 + 5.4 is 145.4 L, expected here as the next full ten.
  EXPECT_EQ(budget->oxygen.required_l, 150.0);
  EXPECT_EQ(budget->oxygen.sufficiency, GasSufficiency::Unknown);  // no cylinder known
  EXPECT_FALSE(budget->oxygen.available_l.has_value());
  EXPECT_EQ(budget->reserve_multiple, 2.0);
}

TEST(CcrGasBudget, OxygenCylinderFromTheGasOrTheSettings) {
  struct Case {
    double size_l;
    double fill_bar;
    double available_l;
    GasSufficiency sufficiency;
  };
  // The dive needs 150 L. 570 and 420 L exceed twice that and are Ample, 190 L lies between once
  // and twice and is Thin, and 100 L is Short. The 200 bar fills are expected at 5 % less than
  // size times pressure, while 140 and 100 bar give the plain product.
  const Case cases[] = {{3.0, 200.0, 570.0, GasSufficiency::Ample},
                        {3.0, 140.0, 420.0, GasSufficiency::Ample},
                        {1.0, 200.0, 190.0, GasSufficiency::Thin},
                        {1.0, 100.0, 100.0, GasSufficiency::Short}};
  for (const Case& c : cases) {
    const auto plan = loop_plan(
        {planned(21, 0, GasUseType::CcrDiluent), cylinder(planned(100, 0, GasUseType::CcrOxygen), c.size_l, c.fill_bar)});
    const auto budget = ccr_gas_budget(plan, loop_dive());
    EXPECT_EQ(budget->oxygen.available_l, c.available_l) << c.fill_bar;
    EXPECT_EQ(budget->oxygen.sufficiency, c.sufficiency) << c.fill_bar;
    // The small allowance keeps a quotient that should be whole, such as 150 / 3 = 50, from being
    // rounded up by floating-point error.
    EXPECT_EQ(budget->oxygen.required_bar, std::ceil(150.0 / c.size_l - 1e-9));
  }
  // The oxygen gas carries no cylinder figures here, so the configured cylinder is used.
  auto plan = loop_plan({planned(21, 0, GasUseType::CcrDiluent), planned(100, 0, GasUseType::CcrOxygen)});
  plan.config.ccr_o2_cylinder_l = 3.0;
  plan.config.ccr_o2_start_pressure_bar = 200.0;
  EXPECT_EQ(ccr_gas_budget(plan, loop_dive())->oxygen.available_l, 570.0);
  // A zero start pressure rules out the configured cylinder as well, leaving none.
  plan.config.ccr_o2_start_pressure_bar = 0.0;
  EXPECT_FALSE(loop_oxygen_cylinder(plan).has_value());
}

TEST(CcrGasBudget, DiluentChargedAtFortyMetres) {
  const auto plan = loop_plan({cylinder(planned(21, 0, GasUseType::CcrDiluent), 3.0, 200.0)});
  const std::vector rows{cc(0.0, 0.0, "air", 0.7), cc(4.0, 40.0, "air", 1.3), cc(30.0, 40.0, "air", 1.3, StepType::Level)};
  const auto budget = ccr_gas_budget(plan, rows);
  ASSERT_EQ(budget->diluents.size(), 1u);
  const plan::DiluentBudget& air = budget->diluents[0];
  const double ambient = kSeaLevelBar + 40.0 * kSaltBarPerMetre;
  EXPECT_NEAR(ambient, 5.0339, 1e-4);
  EXPECT_EQ(air.gas_name, "air");
  EXPECT_EQ(air.gas_index, 0u);
  EXPECT_DOUBLE_EQ(air.depth_m, 40.0);
  EXPECT_NEAR(air.ambient_bar, ambient, 1e-12);
  // The descent fill follows the pressure rise, 4.02 bar × 5 L = 20.1 L, while the three terms
  // after it follow the absolute pressure.
  EXPECT_NEAR(air.breakdown.descent_fill_l, (ambient - kSeaLevelBar) * 5.0, 1e-9);
  EXPECT_NEAR(air.breakdown.mask_clear_l, 2.0 * ambient, 1e-9);
  EXPECT_NEAR(air.breakdown.flush_l, 10.0 * ambient, 1e-9);
  EXPECT_NEAR(air.breakdown.wing_l, 4.0 * ambient, 1e-9);
  EXPECT_EQ(air.breakdown.suit_l, 0.0);
  EXPECT_EQ(air.breakdown.buffer_l, 0.0);
  EXPECT_EQ(air.required_l, 110.0);  // 20.1 + 10.07 + 50.34 + 20.14 = 100.6
  // 3 L × 200 bar in full, where the same cylinder of oxygen is expected at 570 L.
  EXPECT_EQ(air.available_l, 600.0);
  EXPECT_EQ(air.sufficiency, GasSufficiency::Ample);
}

TEST(CcrGasBudget, BailoutDiluentCountsOnlyWhenBreathed) {
  // The 10/50 is planned but no row of the dive names it, so the first budget must leave it out.
  const auto plan = loop_plan({planned(21, 0, GasUseType::CcrDiluent), planned(10, 50, GasUseType::DiluentBailout)});
  const auto unused = ccr_gas_budget(plan, loop_dive());
  ASSERT_EQ(unused->diluents.size(), 1u);
  EXPECT_EQ(unused->diluents[0].gas_name, "air");

  auto rows = loop_dive();
  // The label "10/50" alone links this row to the planned gas. Its depth of 20 m, not the dive's
  // 30 m, becomes the charge depth.
  rows.push_back(cc(62.0, 20.0, "10/50", 1.2));
  const auto breathed = ccr_gas_budget(plan, rows);
  ASSERT_EQ(breathed->diluents.size(), 2u);
  EXPECT_EQ(breathed->diluents[1].gas_name, "10/50");
  EXPECT_EQ(breathed->diluents[1].gas_index, 1u);
  EXPECT_DOUBLE_EQ(breathed->diluents[1].depth_m, 20.0);
  EXPECT_GT(breathed->diluents[1].breakdown.mask_clear_l, 0.0);  // charged like a loop diluent
}

TEST(DiluentDemands, DepthFromTheRuntimeTheSwitchDepthOrTheDeepestRow) {
  auto offboard = cylinder(planned(21, 0, GasUseType::CcrDiluent), 5.5, 200.0);
  offboard.volume_multiplier = 2.0;
  offboard.offboard_diluent = true;
  offboard.id = "off";
  auto switched = planned(18, 45, GasUseType::DiluentBailout);
  // Never breathed, so the switch depth is used, and 21.04 rounds up to 21.1.
  switched.switch_depth_m = 21.04;
  // The bottom gas is no diluent, so four gases give three demands.
  const std::vector gases{offboard, switched, planned(10, 70, GasUseType::DiluentBailout),
                          planned(32, 0, GasUseType::BottomGas)};
  const std::vector rows{cc(0.0, 0.0, "air", 0.7), cc(3.0, 33.33, "air", 1.3)};
  const LoopGasTally tally = loop_gas_by_label(rows, kSaltBarPerMetre);
  const auto demands = diluent_demands(gases, tally);
  ASSERT_EQ(demands.size(), 3u);
  // 5.5 L doubled is 11 L, and at 200 bar that holds 2200 L.
  EXPECT_EQ(demands[0].available_l, 2200.0);
  EXPECT_EQ(demands[0].effective_size_l, 11.0);
  EXPECT_TRUE(demands[0].offboard);
  EXPECT_EQ(demands[0].gas_id, "off");
  EXPECT_TRUE(demands[0].on_loop);
  EXPECT_DOUBLE_EQ(demands[0].depth_m, 33.4);
  // The rise from the surface to 33.33 m, taken from the unrounded row depth and not from the 33.4
  // m charged.
  EXPECT_NEAR(demands[0].refill_pressure_bar, 33.33 * kSaltBarPerMetre, 1e-12);
  EXPECT_DOUBLE_EQ(demands[1].depth_m, 21.1);
  EXPECT_FALSE(demands[1].on_loop);
  EXPECT_FALSE(demands[1].available_l.has_value());
  // With neither a row nor a switch depth to go by, the deepest row is used.
  EXPECT_DOUBLE_EQ(demands[2].depth_m, 33.4);
  EXPECT_EQ(demands[2].refill_pressure_bar, 0.0);
  // Both bailout diluents have demands, yet neither label is kept because no row breathes them.
  EXPECT_EQ(keep_diluent_labels(gases, tally), std::vector<std::string>{"air"});

  // With one row at the surface the deepest depth is 0, which also caps the charge depth at 0.
  const LoopGasTally single = loop_gas_by_label(std::vector{oc(0.0, 0.0, "air")}, kSaltBarPerMetre);
  EXPECT_EQ(diluent_demands(gases, single)[0].depth_m, 0.0);
}

}  // namespace
}  // namespace benthorix::engine::gas
