/*
 * Checks that finish_scenario rewords and rescopes a plan's warnings without doubling its gas
 * verdicts. Three tests start from a real plan that is short of gas, the last from two hand-made
 * warnings.
 */
#include "engine/gas/finish_scenario.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/gas/scenario_test_support.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::gas {
namespace {

using plan::WarningCode;
using testing::count_code;
using testing::planned_gas;

// An open-circuit dive on a cylinder far too small for it: the plan entry reports gasShort.
plan::PlanOutcome short_of_gas_plan() {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.gases = {planned_gas(21, 0, input::GasUseType::BottomGas, 3.0, 50.0)};
  input.levels = {{.depth_m = 30.0, .bottom_time_min = 25.0}};
  return plan::run_plan(input);
}

const plan::LossOfDecoScope kLostGasScope{.scenario_id = "lod:g1", .label = "Without 50%"};

TEST(FinishScenario, PrimaryScopeChangesNothing) {
  plan::PlanOutcome outcome = short_of_gas_plan();
  // Makes sure there is a verdict that could be lost or doubled; without one the comparison below
  // would prove little.
  ASSERT_EQ(count_code(outcome.warnings, WarningCode::GasShort), 1u);
  const plan::PlanOutcome before = outcome;
  finish_scenario(outcome, plan::PrimaryScope{}, true);
  EXPECT_EQ(outcome, before);
}

// The plan arrives with its own GasShort, so a count of one shows that the old verdict was removed
// and a new one added. The new one names the scenario within its sentence, while the other
// warnings get the scenario name and a dash in front.
TEST(FinishScenario, AScenarioOutOfGasShowsGasShortOnceInItsOwnWords) {
  plan::PlanOutcome outcome = short_of_gas_plan();
  finish_scenario(outcome, kLostGasScope, true);
  ASSERT_EQ(count_code(outcome.warnings, WarningCode::GasShort), 1u);
  for (const plan::PlanWarning& warning : outcome.warnings) {
    EXPECT_EQ(warning.scope, plan::WarningScope(kLostGasScope)) << warning.message;
    EXPECT_TRUE(warning.message.starts_with("Loss of deco plan (Without 50%) ")) << warning.message;
    if (warning.code == WarningCode::GasShort) {
      EXPECT_TRUE(warning.message.starts_with("Loss of deco plan (Without 50%) does not have enough gas - air short by"))
          << warning.message;
    } else {
      EXPECT_TRUE(warning.message.starts_with("Loss of deco plan (Without 50%) - ")) << warning.message;
    }
  }
  // The verdict comes last, recomputed from the scenario's own ledger.
  EXPECT_EQ(outcome.warnings.back().code, WarningCode::GasShort);
}

// The old verdict is removed even though no new one replaces it, so the count falls from one to
// zero.
TEST(FinishScenario, WithoutOpenCircuitVerdictsTheLedgerAddsNothing) {
  plan::PlanOutcome outcome = short_of_gas_plan();
  finish_scenario(outcome, plan::OverrunScope{.scenario_id = "ovr:10x0", .label = "+10 min"}, false);
  EXPECT_EQ(count_code(outcome.warnings, WarningCode::GasShort), 0u);
}

TEST(FinishScenario, WarningsThatCarryAScopeAreLeftAlone) {
  const plan::PlanWarning scoped{.severity = plan::WarningSeverity::Warning,
                                 .message = "O₂ failure plan (x) - kept as it is",
                                 .code = WarningCode::ContingencyModelScope,
                                 .scope = plan::ContingencyScope{.scenario_id = "o2fail:abort:l0:g0", .label = "x"}};
  const plan::PlanWarning primary{.severity = plan::WarningSeverity::Info,
                                  .message = "Level 1 has a bottom time of 0 min",
                                  .code = WarningCode::LevelTimeZero,
                                  .scope = plan::PrimaryScope{}};
  // The summary stays at its defaults and adds no verdict, so the two warnings given are the two
  // that come out. The scoped one must be unchanged, or its message would name two scenarios.
  plan::PlanOutcome outcome;
  outcome.warnings = {scoped, primary};
  finish_scenario(outcome, kLostGasScope, true);
  ASSERT_EQ(outcome.warnings.size(), 2u);
  EXPECT_EQ(outcome.warnings[0], scoped);
  EXPECT_EQ(outcome.warnings[1].message, "Loss of deco plan (Without 50%) - Level 1 has a bottom time of 0 min");
  EXPECT_EQ(outcome.warnings[1].scope, plan::WarningScope(kLostGasScope));
}

}  // namespace
}  // namespace benthorix::engine::gas
