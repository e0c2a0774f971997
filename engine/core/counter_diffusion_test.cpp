/*
 * Tests counter-diffusion from the bottom up: the pressure scale and air-depth rounding, the
 * message texts, the rules, the gas search, then the planner's warnings and gating. Many cases use
 * the switch from 18/45 to air at 21 m, where ambient pressure is 3.1241 bar, so its figures
 * recur: 42 points of nitrogen, 45 of helium, 1.31 and 1.41 bar. A shared helper compares
 * violation lists in order and with tolerances. Several expected lists depend on the default rule
 * set, so changing a default limit can change them.
 */
#include "engine/core/counter_diffusion.hpp"

#include "engine/plan/plan_issue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

namespace benthorix::engine::core {
namespace {

TEST(CounterDiffusion, RulePressureIsSeaLevelSaltWater) {
  EXPECT_NEAR(icd_ambient_pressure_bar(21.0), 3.1241, 5e-5);
  EXPECT_NEAR(icd_ambient_pressure_bar(100.0), 11.065, 5e-4);
  // A depth above the surface simply lowers the pressure, which shows that the scale stays linear
  // on both sides of 0.
  EXPECT_NEAR(icd_ambient_pressure_bar(-10.0), 1.01325 - 1.005181625, 1e-12);  // not clamped
}

TEST(CounterDiffusion, EquivalentAirDepthRounding) {
  struct Case {
    double raw_m;
    double rounded_m;
  };
  // The pairs sit on either side of each threshold: 1e-6 m is still 0 but 1.1e-6 m already rounds
  // up to 0.1. Excess of 1e-11 m is taken as noise, excess of 1e-7 m as a real step up.
  const Case cases[] = {
      {1e-6, 0.0},           {-3.0, 0.0}, {1.1e-6, 0.1}, {12.3000001, 12.4},
      {12.30000000001, 12.3}, {4.476, 4.5}, {21.0, 21.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw_m);
    EXPECT_DOUBLE_EQ(round_icd_ead_m(c.raw_m), c.rounded_m);
  }
  const double p = icd_ambient_pressure_bar(21.0);
  // The nitrogen shares are those of 18/45, air and 50%, the gases in the switches below. Air
  // comes back at its true depth of 21 m, which the small allowance protects from being rounded up
  // to 21.1.
  EXPECT_DOUBLE_EQ(icd_equivalent_air_depth_m(37.0, p), 4.5);
  EXPECT_DOUBLE_EQ(icd_equivalent_air_depth_m(79.0, p), 21.0);
  EXPECT_DOUBLE_EQ(icd_equivalent_air_depth_m(50.0, p), 9.6);
}

TEST(CounterDiffusion, DetailTexts) {
  struct Case {
    IcdViolation violation;
    const char* text;
  };
  // Percentages and depths print without decimals, pressures with two. The last row shows the
  // rounding of a half to the even digit: 4.5 m prints as 4, while 9.6 m prints as 10.
  const Case cases[] = {
      {N2FractionIncreaseTooLarge{42.0, 20.0}, "nitrogen jumps 42% in one breath, past the 20% you allow"},
      {HeFractionDecreaseTooLarge{45.0, 15.0}, "helium drops 45% in one breath, past the 15% you allow"},
      {PpN2IncreaseTooLarge{1.3121, 0.5}, "nitrogen pressure rises 1.31 bar, past the 0.50 bar you allow"},
      {PpHeDecreaseTooLarge{1.4059, 0.5}, "helium pressure falls 1.41 bar, past the 0.50 bar you allow"},
      {SwitchAtCeiling{21.0}, "it happens on the 21 m deco ceiling"},
      {EadMismatch{4.5, 9.6, 5.1}, "narcotic depth shifts 5 m, from 4 m to 10 m"},
  };
  for (const Case& c : cases) EXPECT_EQ(icd_violation_detail(c.violation), c.text);
}

constexpr input::IcdCheckConfig kDefaults = input::default_icd_check_config();

// Fixes the depth so that the cases differ just in gases and ceiling. Without a ceiling argument
// the ceiling rule has nothing to compare and cannot break.
IcdSwitchInput at_21m(tools::GasMix from, tools::GasMix to, std::optional<double> ceiling = std::nullopt) {
  return IcdSwitchInput{from, to, 21.0, ceiling};
}

// Compares the lists element by element, because the computed doubles do not match the short
// expected figures exactly. It also checks that `safe` agrees with whether violations are
// expected.
void expect_violations(const IcdSwitchResult& result, const std::vector<IcdViolation>& expected) {
  EXPECT_EQ(result.safe, expected.empty());
  // Has to stop the helper on a mismatch, since the loop below indexes both lists by the expected
  // size.
  ASSERT_EQ(result.violations.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // The alternatives must match before std::get is used, which throws on a different one.
    ASSERT_EQ(result.violations[i].index(), expected[i].index());
    std::visit(
        [&](const auto& want) {
          using V = std::decay_t<decltype(want)>;
          const V& got = std::get<V>(result.violations[i]);
          if constexpr (std::is_same_v<V, N2FractionIncreaseTooLarge> || std::is_same_v<V, HeFractionDecreaseTooLarge>) {
            EXPECT_NEAR(got.actual_pct, want.actual_pct, 5e-5);
            EXPECT_EQ(got.limit_pct, want.limit_pct);
          } else if constexpr (std::is_same_v<V, PpN2IncreaseTooLarge> || std::is_same_v<V, PpHeDecreaseTooLarge>) {
            // Pressures get a wider tolerance since they are written with three decimals: 1.312
            // stands for 0.42 × 3.12413 = 1.31214. Limits are copied and not computed, so they are
            // compared exactly.
            EXPECT_NEAR(got.actual_bar, want.actual_bar, 5e-4);
            EXPECT_EQ(got.limit_bar, want.limit_bar);
          } else if constexpr (std::is_same_v<V, SwitchAtCeiling>) {
            EXPECT_EQ(got.ceiling_m, want.ceiling_m);
          } else {
            EXPECT_NEAR(got.from_ead_m, want.from_ead_m, 5e-5);
            EXPECT_NEAR(got.to_ead_m, want.to_ead_m, 5e-5);
            EXPECT_NEAR(got.diff_m, want.diff_m, 5e-5);
          }
        },
        expected[i]);
  }
}

TEST(CounterDiffusion, DefaultRulesOnTypicalSwitches) {
  struct Case {
    const char* name;
    IcdSwitchInput gas_switch;
    std::vector<IcdViolation> expected;
  };
  // In the 18/45 to 50% case nitrogen goes from 37 to 50%, which is 0.41 bar and so also under the
  // 0.5 bar limit; what remains are the two helium rules and the air depth. In the air to 50%
  // cases neither gas has helium, so the 11.4 m shift in air depth is not judged.
  const Case cases[] = {
      {"air to 50 % lowers nitrogen, no helium", at_21m({21, 0}, {50, 0}), {}},
      {"18/45 to air breaks five rules",
       at_21m({18, 45}, {21, 0}),
       {N2FractionIncreaseTooLarge{42, 20}, HeFractionDecreaseTooLarge{45, 15}, PpN2IncreaseTooLarge{1.312, 0.5},
        PpHeDecreaseTooLarge{1.406, 0.5}, EadMismatch{4.5, 21.0, 16.5}}},
      {"18/45 to 50 %: the 13-point nitrogen rise stays under 20",
       at_21m({18, 45}, {50, 0}),
       {HeFractionDecreaseTooLarge{45, 15}, PpHeDecreaseTooLarge{1.406, 0.5}, EadMismatch{4.5, 9.6, 5.1}}},
      {"ceiling at the switch depth", at_21m({21, 0}, {50, 0}, 21.0), {SwitchAtCeiling{21.0}}},
      {"ceiling deeper than the switch", at_21m({21, 0}, {50, 0}, 24.0), {SwitchAtCeiling{24.0}}},
      {"shallower ceiling", at_21m({21, 0}, {50, 0}, 20.9), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_violations(check_icd_switch(c.gas_switch, kDefaults), c.expected);
  }
}

TEST(CounterDiffusion, EachRuleHonoursItsFlag) {
  // Starts from the defaults and switches off three of the five rules this switch breaks, so the
  // other two must be reported unchanged and in their usual order.
  input::IcdCheckConfig rules = kDefaults;
  rules.check_n2_fraction_increase = false;
  rules.check_pphe_decrease = false;
  rules.check_ead_consistency = false;
  expect_violations(check_icd_switch(at_21m({18, 45}, {21, 0}), rules),
                    {HeFractionDecreaseTooLarge{45, 15}, PpN2IncreaseTooLarge{1.312, 0.5}});
  // A value-initialised rule set has all checks off, so even a ceiling 9 m deeper than the switch
  // goes unreported.
  input::IcdCheckConfig none{};
  expect_violations(check_icd_switch(at_21m({18, 45}, {21, 0}, 30.0), none), {});
}

TEST(CounterDiffusion, LimitsAreBrokenOnlyWhenExceeded) {
  // Just the nitrogen rule is on, so the other limits cannot interfere.
  input::IcdCheckConfig rules{};
  rules.check_n2_fraction_increase = true;
  rules.max_n2_fraction_increase = 20.0;
  // Nitrogen goes from 68 to 88%, exactly the 20 points allowed; the next line adds one more point
  // and breaks the rule.
  expect_violations(check_icd_switch(at_21m({32, 0}, {12, 0}), rules), {});
  expect_violations(check_icd_switch(at_21m({32, 0}, {11, 0}), rules), {N2FractionIncreaseTooLarge{21, 20}});
  rules.max_n2_fraction_increase = 0.0;  // a zero limit: any positive change breaks it
  expect_violations(check_icd_switch(at_21m({32, 0}, {31, 0}), rules), {N2FractionIncreaseTooLarge{1, 0}});
  // No change at all is still within a limit of 0.
  expect_violations(check_icd_switch(at_21m({32, 0}, {32, 0}), rules), {});
}

TEST(CounterDiffusion, SafeGasSearch) {
  input::IcdCheckConfig no_helium_step = kDefaults;
  // The air-depth difference is at least 0 and so is above -1. The rule runs just when helium
  // appears or disappears, so from air this bars helium mixes and leaves nitrox candidates to the
  // other rules.
  no_helium_step.ead_tolerance_m = -1.0;  // every helium step breaks rule 6
  struct Case {
    const char* name;
    tools::GasMix from;
    double depth_m;
    std::optional<double> ceiling_m;
    input::IcdCheckConfig rules;
    std::optional<tools::GasMix> expected;
  };
  // With all checks off, the mixes without nitrogen tie and the one with the most helium wins,
  // 16/84. From air at 21 m oxygen is capped at 44%, so 44/0 adds the least nitrogen of the nitrox
  // mixes; a helium mix with as little nitrogen would have a far shallower air depth. In the last
  // row 16/0 adds 5 points, or 0.05 × 11.065 = 0.55 bar, just past the 0.5 bar limit.
  const Case cases[] = {
      {"every check off: the first mix of least nitrogen", {21, 0}, 30, std::nullopt, {}, tools::GasMix{16, 84}},
      {"ceiling at the depth fails every candidate", {21, 0}, 21, 21.0, kDefaults, std::nullopt},
      {"helium gain at 100 m, where only 16 % oxygen is tried", {18, 45}, 100, std::nullopt, kDefaults,
       tools::GasMix{16, 84}},
      {"from air at 21 m a helium mix must match the EAD, so the richest nitrox wins", {21, 0}, 21, std::nullopt,
       kDefaults, tools::GasMix{44, 0}},
      {"at the surface oxygen runs up to 100 %", {21, 0}, 0, std::nullopt, no_helium_step, tools::GasMix{100, 0}},
      {"at 100 m 16/0 adds 0.55 bar of nitrogen and every 16/x mix has helium", {21, 0}, 100, std::nullopt,
       no_helium_step, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = find_safe_switch_gas(c.from.o2_percent, c.from.he_percent, c.depth_m, c.ceiling_m, c.rules);
    EXPECT_EQ(found, c.expected);
    if (found) {
      // Feeds the gas found back through the full checker, so the search and the check cannot
      // drift apart without failing here.
      EXPECT_TRUE(check_icd_switch(IcdSwitchInput{c.from, *found, c.depth_m, c.ceiling_m}, c.rules).safe);
    }
  }
}

TEST(CounterDiffusion, PlannedSwitchGivesOneWarningPerViolation) {
  const input::PlanConfig config;  // no rule set: the defaults
  std::vector<plan::PlanWarning> warnings;
  // Fractions go in here, while the rules work in percent; the 42 and 45 in the details below
  // confirm the conversion.
  check_gas_switch_icd(warnings, config, "gas switch", 0.18, 0.45, 0.21, 0.0, 21.0, std::nullopt, 37.5);
  const char* details[] = {
      "nitrogen jumps 42% in one breath, past the 20% you allow",
      "helium drops 45% in one breath, past the 15% you allow",
      "nitrogen pressure rises 1.31 bar, past the 0.50 bar you allow",
      "helium pressure falls 1.41 bar, past the 0.50 bar you allow",
      "narcotic depth shifts 16 m, from 4 m to 21 m",
  };
  // The count must match before the loop, which uses the same index for both lists. The last
  // detail reads 16 m from 4 m to 21 m because 16.5 and 4.5 are each rounded to the even digit.
  ASSERT_EQ(warnings.size(), std::size(details));
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    SCOPED_TRACE(i);
    // Builds the expected warning through the same reporting call, so this comparison covers the
    // issue's fields but not the final wording. The literal message after the loop pins that down,
    // including that the label "air" appears as "Air".
    const plan::PlanWarning expected = plan::report_issue(
        plan::issue::IsobaricCounterDiffusion{.switch_kind = "gas switch",
                                              .from_label = "18/45",
                                              .to_label = "air",
                                              .depth_m = 21.0,
                                              .finding = details[i],
                                              .time_min = 37.5},
        plan::PrimaryScope{});
    EXPECT_EQ(warnings[i], expected);
    EXPECT_EQ(warnings[i].code, plan::WarningCode::IsobaricCounterDiffusion);
    EXPECT_EQ(warnings[i].severity, plan::WarningSeverity::Error);
    EXPECT_EQ(warnings[i].time_min, 37.5);
  }
  EXPECT_EQ(warnings[0].message,
            "Counterdiffusion risk on the gas switch from 18/45 to Air at 21 m: nitrogen jumps 42% in one breath, past "
            "the 20% you allow");
}

TEST(CounterDiffusion, PlannedSwitchUsesThePlanRules) {
  input::PlanConfig config;
  // Starts with all checks off and enables two, so the 45-point helium drop goes unreported. This
  // shows that the plan's own rule set replaces the defaults and is not merged with them.
  config.icd_config = input::IcdCheckConfig{};
  config.icd_config->check_ceiling_switch = true;
  config.icd_config->check_pphe_decrease = true;
  config.icd_config->max_pphe_decrease = 0.5;
  // A blank warning is put in first to show that the check appends and does not clear what the
  // caller already collected.
  std::vector<plan::PlanWarning> warnings{plan::PlanWarning{}};
  check_gas_switch_icd(warnings, config, "bailout switch", 0.18, 0.45, 0.5, 0.0, 21.0, 21.0, 50.0);
  ASSERT_EQ(warnings.size(), 3u);  // appended after what was there
  // The helium pressure finding comes before the ceiling finding because rules run in a fixed
  // order, whatever order the flags were set in.
  EXPECT_EQ(warnings[1].message,
            "Counterdiffusion risk on the bailout switch from 18/45 to 50% at 21 m: helium pressure falls 1.41 bar, past "
            "the 0.50 bar you allow");
  EXPECT_EQ(warnings[2].message,
            "Counterdiffusion risk on the bailout switch from 18/45 to 50% at 21 m: it happens on the 21 m deco "
            "ceiling");
  std::vector<plan::PlanWarning> none;
  // A switch from air to 50% lowers nitrogen and involves no helium or ceiling, so the list must
  // stay empty under this rule set too.
  check_gas_switch_icd(none, config, "gas switch", 0.21, 0.0, 0.5, 0.0, 21.0, std::nullopt, 50.0);
  EXPECT_TRUE(none.empty());
}

TEST(CounterDiffusion, GatingRule) {
  gas::ResolvedGas trimix;
  trimix.fo2 = 0.18;
  trimix.fhe = 0.45;
  // Helium is left at its default here, so this gas must not trigger the checks.
  gas::ResolvedGas nitrox;
  nitrox.fo2 = 0.32;
  // Helium comes second in the list, so a test of the first gas alone would miss it.
  const std::vector<gas::ResolvedGas> with_helium{nitrox, trimix};
  const std::vector<gas::ResolvedGas> without_helium{nitrox};
  struct Case {
    const char* name;
    std::optional<double> min_depth_m;  // nullopt: no rule set
    bool helium;
    double deepest_m;
    bool applies;
  };
  // The depth limit is inclusive: 80.0 m applies and 79.9 m does not. An unusable minimum widens
  // the checks to any depth but does not lift the need for helium, as the last two rows show.
  const Case cases[] = {
      {"default 80 m reached", std::nullopt, true, 80.0, true},
      {"default 80 m not reached", std::nullopt, true, 79.9, false},
      {"no helium, no checks", std::nullopt, false, 120.0, false},
      {"own minimum reached", 40.0, true, 45.0, true},
      {"own minimum not reached", 40.0, true, 39.0, false},
      {"minimum 0: any depth", 0.0, true, 10.0, true},
      {"negative minimum: any depth", -5.0, true, 10.0, true},
      {"NaN minimum: any depth", std::nan(""), true, 10.0, true},
      {"NaN minimum still needs helium", std::nan(""), false, 10.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input::PlanConfig config;
    // Without a value the configuration keeps no rule set, which exercises the fallback depth. A
    // NaN value is different: a rule set exists, but its minimum cannot be used.
    if (c.min_depth_m) {
      config.icd_config = input::default_icd_check_config();
      config.icd_config->min_depth_m = *c.min_depth_m;
    }
    EXPECT_EQ(icd_checks_apply(config, c.helium ? with_helium : without_helium, c.deepest_m), c.applies);
  }
  EXPECT_EQ(icd_switch_ceiling(std::nullopt), std::nullopt);
  // The threshold itself is dropped, since the ceiling must be strictly deeper than 0.1 m; a
  // deeper one is passed on unchanged.
  EXPECT_EQ(icd_switch_ceiling(0.1), std::nullopt);
  EXPECT_EQ(icd_switch_ceiling(0.11), 0.11);
}

}  // namespace
}  // namespace benthorix::engine::core
