/*
 * Checks the finishing steps of a plan on small hand-built data: the warning for a deco gas that
 * no row breathes, the depth rounding, and the limit percentage taken from the tissue reports.
 * That warning is tested by a direct call on a plan and its rows, then through assemble_main_plan,
 * where the first stop depth and the circuit mode decide whether it appears. The warning tests
 * share a last stop of 6 m and rows that breathe only air.
 */
#include "engine/plan/plan_assembly.hpp"

#include <gtest/gtest.h>

#include "engine/plan/entry_test_support.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasUseType;
using input::PlanInput;
using testing::make_gas;
using testing::valid_plan;

const std::vector<core::RuntimeRow> kAirRows{core::RuntimeRow{.depth_m = 40.0, .gas = "air"},
                                             core::RuntimeRow{.depth_m = 6.0, .gas = "air"}};

TEST(NeverBreathedDecoGases, OperatingDepthAgainstTheLastStop) {
  struct Case {
    const char* name;
    input::PlannedGas gas;
    std::optional<issue::DecoGasNeverBreathed> expected;
  };
  input::PlannedGas with_switch = make_gas(100.0, GasUseType::DecoGas);
  // A switch depth set on the gas silences the finding even at 3 m, shallower than the last stop.
  with_switch.switch_depth_m = 3.0;
  input::PlannedGas with_oc_switch = make_gas(100.0, GasUseType::DecoGas);
  with_oc_switch.limits_oc = input::GasCircuitLimits{.max_ppo2 = std::nullopt, .switch_depth_m = 6.0};
  input::PlannedGas own_limit = make_gas(100.0, GasUseType::DecoGas);
  // A ppO2 limit without a switch depth does not silence it: the gas is reported with 1.4 bar and
  // 3 m in place of 1.6 bar and 5 m.
  own_limit.limits_oc = input::GasCircuitLimits{.max_ppo2 = 1.4, .switch_depth_m = std::nullopt};
  // At 1.6 bar pure oxygen reaches 5 m, short of the 6 m stop, while a 50% mix goes far deeper.
  // The suggested 1.62 bar is the same in both reported cases, as it does not depend on the gas's
  // own limit.
  const Case cases[] = {
      {"oxygen", make_gas(100.0, GasUseType::DecoGas),
       issue::DecoGasNeverBreathed{.gas_label = "100%",
                                   .ppo2_limit_bar = 1.6,
                                   .mod_m = 5.0,
                                   .last_stop_depth_m = 6.0,
                                   .suggested_ppo2_bar = 1.62}},
      {"nitrox 50", make_gas(50.0, GasUseType::DecoGas), std::nullopt},
      {"explicit switch depth", with_switch, std::nullopt},
      {"open-circuit switch depth", with_oc_switch, std::nullopt},
      {"own lower limit", own_limit,
       issue::DecoGasNeverBreathed{.gas_label = "100%",
                                   .ppo2_limit_bar = 1.4,
                                   .mod_m = 3.0,
                                   .last_stop_depth_m = 6.0,
                                   .suggested_ppo2_bar = 1.62}},
      {"not a deco gas", make_gas(100.0, GasUseType::TravelGas), std::nullopt},
      {"no oxygen", make_gas(0.0, GasUseType::DecoGas), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput plan = valid_plan();
    plan.config.last_stop_depth_m = 6.0;
    plan.gases.push_back(c.gas);
    const auto warnings = never_breathed_deco_gases(plan, kAirRows);
    if (!c.expected) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], report_issue(*c.expected, PrimaryScope{}));
  }
}

TEST(NeverBreathedDecoGases, BreathedOrRepeatedLabelsAreSkipped) {
  PlanInput plan = valid_plan();
  plan.config.last_stop_depth_m = 6.0;
  // 99.6% oxygen shares the label 100% with the gas before it, so the two give one warning, and a
  // single row breathing 100% clears both.
  plan.gases = {make_gas(21.0, GasUseType::BottomGas), make_gas(100.0, GasUseType::DecoGas),
                make_gas(99.6, GasUseType::DecoGas)};
  EXPECT_EQ(never_breathed_deco_gases(plan, kAirRows).size(), 1u);
  std::vector<core::RuntimeRow> rows = kAirRows;
  rows.push_back(core::RuntimeRow{.depth_m = 6.0, .gas = "100%"});
  EXPECT_TRUE(never_breathed_deco_gases(plan, rows).empty());
}

TEST(NeverBreathedDecoGases, OnlyOpenCircuitPlansWithStops) {
  PlanInput plan = valid_plan();
  plan.config.last_stop_depth_m = 6.0;
  plan.gases.push_back(make_gas(100.0, GasUseType::DecoGas));
  PlanOutcome outcome;
  outcome.steps = kAirRows;
  assemble_main_plan(plan, outcome, {}, PlanServices{});
  EXPECT_TRUE(outcome.warnings.empty()) << "no stop";

  outcome.summary.first_stop_depth_m = 6.0;
  // Each run gets its own copy, because assembly adds to the warnings and the closed-circuit run
  // must start without the one found here.
  PlanOutcome with_stop = outcome;
  assemble_main_plan(plan, with_stop, {}, PlanServices{});
  ASSERT_EQ(with_stop.warnings.size(), 1u);
  EXPECT_EQ(with_stop.warnings[0].code, WarningCode::DecoGasNeverBreathed);

  plan.config.ccr_mode = true;
  plan.gases.push_back(make_gas(21.0, GasUseType::CcrDiluent));
  PlanOutcome closed = outcome;
  assemble_main_plan(plan, closed, {}, PlanServices{});
  EXPECT_TRUE(closed.warnings.empty());
}

TEST(FinishPlanRows, RoundsDepthsAndTakesTheControllingCompartment) {
  PlanOutcome outcome;
  core::RuntimeRow row;
  row.depth_m = 20.01;
  // Half a millionth of a metre counts as no ceiling and is not raised to 0.1 m.
  row.ceiling_m = 0.0000005;
  row.tissues = std::vector<planner::CompartmentReport>{{.gf_percent = 40.0}, {.gf_percent = 55.0, .is_controlling = true}};
  core::RuntimeRow negative = row;
  negative.depth_m = 20.0;
  // A negative percentage in the controlling compartment leaves the limit without a value, not at
  // zero.
  negative.tissues = std::vector<planner::CompartmentReport>{{.gf_percent = -10.0, .is_controlling = true}};
  outcome.steps = {row, negative};
  outcome.summary.max_depth_m = 20.01;
  outcome.summary.first_stop_depth_m = 9.05;
  finish_plan_rows(outcome);
  EXPECT_EQ(outcome.steps[0].depth_m, 20.1);
  EXPECT_EQ(outcome.steps[0].ceiling_m, 0.0);
  EXPECT_EQ(outcome.steps[0].limit_used_percent, 55.0);
  EXPECT_EQ(outcome.steps[1].depth_m, 20.0);
  EXPECT_FALSE(outcome.steps[1].limit_used_percent);
  EXPECT_EQ(outcome.summary.max_depth_m, 20.1);
  EXPECT_EQ(outcome.summary.first_stop_depth_m, 9.1);
}

TEST(RoundDepthUp, TenthsUpward) {
  struct Case {
    double depth_m;
    double rounded_m;
  };
  // Depths go up to the next tenth, so 9.05 gives 9.1, but an excess as small as 1e-6 m is
  // dropped: 3.0 + 1e-10 stays 3.0. Negative depths give 0. Results are compared without a
  // tolerance.
  const Case cases[] = {{3.0 + 1e-10, 3.0}, {3.01, 3.1}, {5e-7, 0.0}, {1e-6, 0.0}, {-0.0, 0.0}, {0.11, 0.2},
                        {45.0, 45.0}, {20.0, 20.0},      {20.01, 20.1}, {-3.0, 0.0}, {9.05, 9.1},  {0.1, 0.1}};
  for (const Case& c : cases) EXPECT_EQ(round_depth_up(c.depth_m), c.rounded_m) << c.depth_m;
}

}  // namespace
}  // namespace benthorix::engine::plan
