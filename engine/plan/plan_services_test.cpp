/*
 * Runs whole plans through run_plan with the default services and looks for the traces each
 * service leaves in the outcome: warnings, gas tables and the closed-circuit budget. One
 * open-circuit and one rebreather dive are chosen so that the expected warnings must arise. The
 * helpers reduce the warnings to their codes, so presence and order can be compared without
 * depending on message texts.
 */
#include "engine/plan/plan_services.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/plan/entry_test_support.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasUseType;
using testing::make_gas;
using testing::minutes_level;

// Keeps the list order and any repeats, which the order checks below rely on.
std::vector<WarningCode> codes_of(const PlanOutcome& outcome) {
  std::vector<WarningCode> codes;
  for (const auto& warning : outcome.warnings) codes.push_back(warning.code);
  return codes;
}

// The index of the first match, or -1 when the code is missing, so a check for 0 or more means
// that the warning is present.
std::ptrdiff_t position(const std::vector<WarningCode>& codes, WarningCode code) {
  const auto found = std::ranges::find(codes, code);
  return found == codes.end() ? -1 : found - codes.begin();
}

input::PlannedGas with_cylinder(input::PlannedGas gas, double size_l, double fill_bar) {
  gas.tank_size_l = size_l;
  gas.working_pressure_bar = fill_bar;
  return gas;
}

// Air at 60 m on open circuit from one small cylinder: too narcotic, too dense and too little gas.
TEST(DefaultPlanServices, OpenCircuitMainPlanGetsItsChecksTablesAndVerdicts) {
  // The cylinder holds about 600 L (3 L at 200 bar). At 60 m the ambient pressure is about 7 bar,
  // so even a surface rate of 10 L/min would use 700 L in the 10 minutes.
  input::PlanInput plan = testing::valid_plan();
  plan.levels = {minutes_level(60.0, 10.0)};
  plan.gases = {with_cylinder(make_gas(21.0, GasUseType::BottomGas), 3.0, 200.0)};

  const PlanOutcome outcome = run_plan(plan);
  // The remaining checks mean nothing for a refused plan, so the test stops here.
  ASSERT_FALSE(outcome.summary.unresolvable);
  const auto codes = codes_of(outcome);
  const auto narcotic = position(codes, WarningCode::HeliumFreeGasTooDeep);
  const auto dense = position(codes, WarningCode::GasDensityAboveLimit);
  const auto short_gas = position(codes, WarningCode::GasShort);
  // These three must hold before the order is compared: a missing warning has position -1 and
  // would pass as coming first.
  ASSERT_GE(narcotic, 0);
  ASSERT_GE(dense, 0);
  ASSERT_GE(short_gas, 0);
  // Schedule checks come before the verdicts, which close the list.
  EXPECT_LT(narcotic, dense);
  EXPECT_LT(dense, short_gas);
  EXPECT_EQ(codes.back(), WarningCode::GasShort);
  // One planned level gives one row in the level table.
  ASSERT_EQ(outcome.summary.level_gas_ledger.size(), 1u);
  EXPECT_EQ(outcome.summary.level_gas_ledger[0].gas_name, "air");
  EXPECT_FALSE(outcome.summary.gas_ledger.empty());
  // The closed-circuit budget has to stay absent on open circuit.
  EXPECT_FALSE(outcome.summary.ccr_gas_plan);
}

// A 40-minute rebreather dive on a scrubber rated for 30 minutes.
TEST(DefaultPlanServices, RebreatherMainPlanGetsItsBudgetAndScrubberWarnings) {
  // Diluent, oxygen and a setpoint are all supplied, since validation refuses a closed-circuit
  // plan that lacks its diluent or setpoints.
  input::PlanInput plan = testing::valid_plan();
  plan.config.ccr_mode = true;
  input::CcrSetpoint setpoint;
  setpoint.ppo2_bar = 1.3;
  plan.config.ccr_setpoints = {setpoint};
  plan.config.scrubber_duration_min = 30.0;
  plan.levels = {minutes_level(20.0, 40.0)};
  plan.gases = {with_cylinder(make_gas(21.0, GasUseType::CcrDiluent), 3.0, 200.0),
                with_cylinder(make_gas(100.0, GasUseType::CcrOxygen), 3.0, 200.0)};

  const PlanOutcome outcome = run_plan(plan);
  ASSERT_FALSE(outcome.summary.unresolvable);
  // The ascent adds to the 40 minutes at depth, so the runtime is well past the scrubber's 30.
  EXPECT_GT(outcome.summary.total_runtime_min, 40.0);
  ASSERT_TRUE(outcome.summary.ccr_gas_plan);
  EXPECT_TRUE(outcome.summary.ccr_gas_plan->oxygen.available_l);
  EXPECT_GE(position(codes_of(outcome), WarningCode::ScrubberDurationExceeded), 0);
}

TEST(DefaultPlanServices, OffersEveryPart) {
  // A std::function converts to true only when it holds a target, so a member left unbound fails
  // here.
  const PlanServices& services = default_plan_services();
  EXPECT_TRUE(services.plan_buhlmann);
  EXPECT_TRUE(services.check_schedule);
  EXPECT_TRUE(services.build_gas_tables);
  EXPECT_TRUE(services.ccr_gas_budget);
  EXPECT_TRUE(services.check_gas_sufficiency);
}

}  // namespace
}  // namespace benthorix::engine::plan
