/*
 * Checks the reserve rules in the order in which they are used: the slot for a gas, the rule
 * picked for that slot, then its caption and its pressure. Each table row is a complete case, and
 * the minimum-gas rows pass the stress multiplier and the number of divers as the last two
 * arguments of reserve_rule.
 */
#include "engine/plan/gas_reserve_rule.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/plan/ledger_test_rows.hpp"

namespace benthorix::engine::plan {
namespace {

using input::GasReserveKind;
using input::GasReservePolicy;
using input::GasReserveRule;
using input::GasUseType;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ReserveRuleSlot, ByLeadGasAndCircuit) {
  struct Case {
    GasUseType use;
    bool has_switch_depth;
    bool is_closed_circuit;
    ReserveRuleSlot slot;
  };
  // The deco gas appears on both circuits because only the open one uses the deco rule. The
  // bailouts show the fallback moving from back gas to stage gas, through a switch depth on open
  // circuit and through the closed circuit without one.
  const Case cases[] = {
      {GasUseType::DecoGas, true, false, {ReserveRole::DecoGas, std::nullopt}},
      {GasUseType::OcBailout, false, false, {ReserveRole::BailoutGas, ReserveRole::BackGas}},
      {GasUseType::DiluentBailout, true, false, {ReserveRole::BailoutGas, ReserveRole::StageGas}},
      {GasUseType::BottomGas, false, false, {ReserveRole::BackGas, std::nullopt}},
      {GasUseType::TravelGas, true, false, {ReserveRole::StageGas, std::nullopt}},
      {GasUseType::DecoGas, true, true, {ReserveRole::StageGas, std::nullopt}},
      {GasUseType::BottomGas, false, true, {ReserveRole::StageGas, std::nullopt}},
      {GasUseType::OcBailout, false, true, {ReserveRole::BailoutGas, ReserveRole::StageGas}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reserve_rule_slot(c.use, c.has_switch_depth, c.is_closed_circuit), c.slot)
        << input::to_string(c.use) << c.has_switch_depth << c.is_closed_circuit;
  }
}

TEST(ReserveRuleForRole, PrimaryThenFallbackThenThirds) {
  const GasReserveRule halves = testing::reserve_rule(input::GasReserveKind::Halves);
  const GasReserveRule fixed = testing::reserve_rule(input::GasReserveKind::FixedBar, 50.0);
  // Only the stage and bailout rules are set. The bailout slot must therefore take its primary
  // rule although the fallback exists too, and the deco slot finds nothing and ends at thirds.
  GasReservePolicy policy;
  policy.stage_gas = halves;
  policy.bailout_gas = fixed;
  EXPECT_EQ(reserve_rule_for_role(policy, {ReserveRole::BailoutGas, ReserveRole::StageGas}), fixed);
  // With the bailout rule missing, the same slot falls through to the stage rule.
  EXPECT_EQ(reserve_rule_for_role(testing::reserve_policy(&input::GasReservePolicy::stage_gas, halves),
                                  {ReserveRole::BailoutGas, ReserveRole::StageGas}),
            halves);
  EXPECT_EQ(reserve_rule_for_role(policy, {ReserveRole::DecoGas, std::nullopt}).kind, GasReserveKind::Thirds);
  // Compares the whole rule and not just its kind, so the default must leave the other fields as
  // reserve_rule leaves them.
  EXPECT_EQ(reserve_rule_for_role(std::nullopt, {ReserveRole::StageGas, std::nullopt}),
            (testing::reserve_rule(input::GasReserveKind::Thirds)));
}

TEST(ReserveRuleCaption, EveryKind) {
  struct Case {
    GasReserveRule rule;
    std::string caption;
  };
  // The minimum-gas rows cover the defaults: no multiplier gives 1.5, 0.5 is raised to 1, and NaN
  // counts as unset. Zero divers count as one, which drops the team from the text. Negative and
  // missing fixed pressures read as 0.
  const Case cases[] = {
      {testing::reserve_rule(input::GasReserveKind::Thirds), "Rule of thirds"},
      {testing::reserve_rule(input::GasReserveKind::Halves), "Rule of halves"},
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, 2.0, 2u),
       "Minimum gas (team of 2, 2× SAC)"},
      {testing::reserve_rule(input::GasReserveKind::RockBottom), "Minimum gas (1.5× SAC)"},
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, 0.5, 0u), "Minimum gas (1× SAC)"},
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, kNaN, 3u),
       "Minimum gas (team of 3, 1.5× SAC)"},
      {testing::reserve_rule(input::GasReserveKind::FixedBar, 50.0), "Fixed 50 bar"},
      {testing::reserve_rule(input::GasReserveKind::FixedBar, -5.0), "Fixed 0 bar"},
      {testing::reserve_rule(input::GasReserveKind::FixedBar, 32.5), "Fixed 32.5 bar"},
      {testing::reserve_rule(input::GasReserveKind::FixedBar), "Fixed 0 bar"},
      {testing::reserve_rule(input::GasReserveKind::NoneKind), "No reserve"},
  };
  for (const Case& c : cases) EXPECT_EQ(reserve_rule_caption(c.rule), c.caption);
}

TEST(ReservePressure, RoundedUpAndLimitedToTheFill) {
  struct Case {
    GasReserveRule rule;
    double fill_bar;
    double used_bar;
    double reserve_bar;
  };
  // Thirds of 232 are 77.33, rounded up to 77.4, while 210 gives exactly 70 and must not gain a
  // tenth. For two divers at 2×, 20 bar become 60, but 100 bar would become 300 and stop at the
  // fill of 232. With the defaults, 37.66 × 0.5 = 18.83 rounds up to 18.9. A negative use counts
  // as 0.
  const Case cases[] = {
      {testing::reserve_rule(input::GasReserveKind::Thirds), 232.0, 0.0, 77.4},
      {testing::reserve_rule(input::GasReserveKind::Thirds), 210.0, 0.0, 70.0},
      {testing::reserve_rule(input::GasReserveKind::Halves), 200.0, 0.0, 100.0},
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, 2.0, 2u), 232.0, 20.0, 60.0},
      {testing::reserve_rule(input::GasReserveKind::RockBottom, std::nullopt, 2.0, 2u), 232.0, 100.0, 232.0},
      {testing::reserve_rule(input::GasReserveKind::RockBottom), 232.0, 37.66, 18.9},
      {testing::reserve_rule(input::GasReserveKind::RockBottom), 232.0, -4.0, 0.0},
      {testing::reserve_rule(input::GasReserveKind::FixedBar, 50.0), 232.0, 0.0, 50.0},
      {testing::reserve_rule(input::GasReserveKind::FixedBar, 500.0), 232.0, 0.0, 232.0},
      {testing::reserve_rule(input::GasReserveKind::FixedBar, kInf), 232.0, 0.0, 0.0},
      {testing::reserve_rule(input::GasReserveKind::NoneKind), 232.0, 10.0, 0.0},
      {testing::reserve_rule(input::GasReserveKind::Thirds), 0.0, 0.0, 0.0},
      {testing::reserve_rule(input::GasReserveKind::Thirds), kNaN, 0.0, 0.0},
      {testing::reserve_rule(input::GasReserveKind::Halves), kInf, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // Names the failing case by its caption, which several rows share, so the figures in the
    // message are needed to tell them apart.
    SCOPED_TRACE(reserve_rule_caption(c.rule));
    // The tolerance absorbs the inexact division by 10 but is far below the 0.1 bar step, so a
    // wrong rounding still fails.
    EXPECT_NEAR(reserve_pressure_bar(c.rule, c.fill_bar, c.used_bar), c.reserve_bar, 1e-9);
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
