/*
 * Checks the overrun table from its text helpers up to whole planned scenarios. The small
 * functions are called directly with edge values such as NaN, −0 and infinity; the rest goes
 * through overrun_table with a simple open-circuit dive or a closed-circuit one and looks at ids,
 * scopes and messages. Many cases also look at the caller's warning list, because a row's own
 * notes must stay in that row's output.
 */
#include "engine/gas/overrun_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/gas/scenario_test_support.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using input::OverrunRow;
using plan::WarningCode;
using testing::planned_gas;

// The shared base dive is one level of 30 m for 20 min on a single bottom gas, with overruns
// enabled even when no rows are given. Cases change the returned input where they need more gases,
// other levels or an earlier dive.
input::PlanInput air_dive(std::vector<OverrunRow> rows) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.gases = {planned_gas(21, 0, GasUseType::BottomGas, 24.0, 232.0)};
  input.levels = {{.depth_m = 30.0, .bottom_time_min = 20.0}};
  input.config.overrun_config = input::OverrunConfig{.enabled = true, .rows = std::move(rows)};
  return input;
}

std::vector<std::string> ids_of(const std::vector<OverrunScenario>& scenarios) {
  std::vector<std::string> ids;
  for (const auto& scenario : scenarios) ids.push_back(scenario.id);
  return ids;
}

TEST(OverrunNumberText, ShortestFixedTextWithoutPointZero) {
  struct Case {
    double value;
    std::string_view text;
  };
  // 1e-5 and 1e20 pin the fixed notation, since a general format could switch to an exponent
  // there. −0 must give the same text as 0.
  const Case cases[] = {{10.0, "10"}, {2.5, "2.5"}, {0.0, "0"}, {-0.0, "0"}, {0.1, "0.1"}, {1e-5, "0.00001"},
                        {1e20, "100000000000000000000"}, {12.25, "12.25"}};
  for (const Case& c : cases) EXPECT_EQ(overrun_number_text(c.value), c.text) << c.value;
}

TEST(OverrunTable, RowsWithNothingToAddGiveNothing) {
  std::vector<plan::PlanWarning> warnings;
  // The second row is negative, so it is cleaned to zero and dropped like the first. Neither
  // counts as omitted, hence no warning.
  EXPECT_TRUE(overrun_table(air_dive({{0.0, 0.0}, {-5.0, 0.0}}), 40.0, warnings).empty());
  EXPECT_TRUE(warnings.empty());

  input::PlanInput disabled = air_dive({{10.0, 0.0}});
  // The row itself is usable here, so the empty result comes from the switch alone; after the
  // reset below it comes from the absent configuration.
  disabled.config.overrun_config->enabled = false;
  EXPECT_TRUE(overrun_table(disabled, 40.0, warnings).empty());
  disabled.config.overrun_config.reset();
  EXPECT_TRUE(overrun_table(disabled, 40.0, warnings).empty());
  EXPECT_TRUE(warnings.empty());
}

TEST(OverrunTable, UsableRows) {
  // Three of the seven rows go: {0, 0}, {-5, 0} and the infinite one, which is cleaned to {0, 0}.
  // A bad value beside a good one is only zeroed, as {NAN, 3} becomes {0, 3}.
  const std::vector<OverrunRow> rows = {{NAN, 3.0},   {-0.0, 3.0}, {5.0, -2.0}, {0.0, 0.0},
                                        {-5.0, 0.0},  {std::numeric_limits<double>::infinity(), 0.0}, {2.5, 1.0}};
  EXPECT_EQ(usable_overrun_rows(rows),
            (std::vector<OverrunRow>{{0.0, 3.0}, {0.0, 3.0}, {5.0, 0.0}, {2.5, 1.0}}));
  // −0 and 0 compare equal, so the vector comparison above cannot tell them apart; the sign bit
  // can. Index 1 is the row that came in with −0.
  EXPECT_FALSE(std::signbit(usable_overrun_rows(rows)[1].extra_time_min));
}

TEST(OverrunTable, IdsAndCaptions) {
  struct Case {
    double time_min;
    double depth_m;
    std::string_view id;
    std::string_view caption;
  };
  // These calls skip the row cleaning, so the −0 case relies on the number text alone to drop the
  // sign. The last case reaches the fallback caption, which a usable row cannot produce.
  const Case cases[] = {{10, 0, "ovr:10x0", "+10 min"},
                        {0, 3, "ovr:0x3", "+3 m"},
                        {5, 3, "ovr:5x3", "+5 min / +3 m"},
                        {0, 2.5, "ovr:0x2.5", "+2.5 m"},
                        {-0.0, 3, "ovr:0x3", "+3 m"},
                        {0, 0, "ovr:0x0", "+0 min"}};
  for (const Case& c : cases) {
    EXPECT_EQ(overrun_scenario_id(c.time_min, c.depth_m), c.id);
    EXPECT_EQ(overrun_caption(c.time_min, c.depth_m), c.caption);
  }
}

TEST(OverrunTable, EightRowsArePlannedAsSix) {
  std::vector<OverrunRow> rows;
  // Each row has a distinct time, so the ids show that the first six are kept in order and that
  // rows 7 and 8 are the two omitted.
  for (int i = 1; i <= 8; ++i) rows.push_back({static_cast<double>(i), 0.0});
  std::vector<plan::PlanWarning> warnings;
  const auto overruns = overrun_table(air_dive(rows), 40.0, warnings);
  EXPECT_EQ(ids_of(overruns),
            (std::vector<std::string>{"ovr:1x0", "ovr:2x0", "ovr:3x0", "ovr:4x0", "ovr:5x0", "ovr:6x0"}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, WarningCode::OverrunRowsTruncated);
  EXPECT_EQ(warnings[0].message, "2 overrun row(s) omitted - the overrun set is capped at 6 scenarios");
}

TEST(OverrunTable, AnOpenCircuitOverrunIsItsOwnDiveWithItsLostGasCases) {
  input::PlanInput input = air_dive({{10.0, 3.0}});
  // A single deco gas gives exactly one lost-gas case, whose id is nested under the row's id.
  input.gases.push_back(planned_gas(50, 0, GasUseType::DecoGas, 7.0, 200.0));
  input.gases.back().switch_depth_m = 21.0;
  std::vector<plan::PlanWarning> warnings;
  const auto overruns = overrun_table(input, 40.0, warnings);
  ASSERT_EQ(overruns.size(), 1u);
  const OverrunScenario& overrun = overruns[0];
  EXPECT_EQ(overrun.id, "ovr:10x3");
  EXPECT_EQ(overrun.label, "+10 min / +3 m");
  // The base level of 30 m plus the row's 3 m gives 33 m.
  EXPECT_EQ(overrun.output.summary.max_depth_m, 33.0);
  EXPECT_TRUE(overrun.bailouts.empty());
  ASSERT_EQ(overrun.loss_of_deco.size(), 1u);
  EXPECT_EQ(overrun.loss_of_deco[0].id, "ovr:10x3/lod:g1");
  for (const auto& warning : overrun.loss_of_deco[0].output.warnings) {
    EXPECT_EQ(warning.scope, make_overrun_lost_gas_scope({"ovr:10x3", "+10 min / +3 m"}, "lod:g1", "Without 50%"));
    EXPECT_TRUE(warning.message.starts_with("Overrun +10 min / +3 m - Without 50%")) << warning.message;
  }
  for (const auto& warning : overrun.output.warnings) {
    EXPECT_EQ(warning.scope, plan::WarningScope(plan::OverrunScope{.scenario_id = "ovr:10x3",
                                                                   .label = "Overrun +10 min / +3 m"}));
  }
  EXPECT_TRUE(warnings.empty());
}

TEST(OverrunTable, TheLaterOfTwoDeepestLevelsIsChanged) {
  input::PlanInput input = air_dive({});
  // Both 30 m levels are equally deep, and the later one changes: 30 + 2 = 32 m and 7 + 4 = 11
  // min. The first must stay exactly as it was.
  input.levels = {{.depth_m = 30.0, .bottom_time_min = 10.0},
                  {.depth_m = 20.0, .bottom_time_min = 5.0},
                  {.depth_m = 30.0, .bottom_time_min = 7.0}};
  const auto changed = overrun_input(input, 4.0, 2.0);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->levels[0], input.levels[0]);
  EXPECT_EQ(changed->levels[2].depth_m, 32.0);
  EXPECT_EQ(changed->levels[2].bottom_time_min, 11.0);
  EXPECT_FALSE(changed->config.overrun_config);

  input::PlanInput no_levels = input;
  no_levels.levels.clear();
  EXPECT_FALSE(overrun_input(no_levels, 4.0, 2.0));
  // A level exists but its depth is NaN, so no deepest level can be found and the row cannot be
  // applied.
  no_levels.levels = {{.depth_m = NAN, .bottom_time_min = 10.0}};
  EXPECT_FALSE(overrun_input(no_levels, 4.0, 2.0));
}

TEST(OverrunTable, TheOverrunLeavesTheSeries) {
  input::PlanInput input = air_dive({{10.0, 0.0}});
  input.start_offset_min = 200.0;
  input::PrecedingDive earlier;
  earlier.start_offset_min = 0.0;
  earlier.levels = {{.depth_m = 25.0, .bottom_time_min = 30.0}};
  earlier.gases = {planned_gas(21, 0, GasUseType::BottomGas)};
  // The earlier dive makes the input part of a series, which the overrun's output must not carry.
  input.preceding_dives = {earlier};
  std::vector<plan::PlanWarning> warnings;
  const auto overruns = overrun_table(input, 40.0, warnings);
  ASSERT_EQ(overruns.size(), 1u);
  EXPECT_FALSE(overruns[0].output.series);
}

TEST(OverrunTable, AnOverrunFarBeyondTheBaseRuntimeStaysWithANote) {
  std::vector<plan::PlanWarning> warnings;
  // A base of 5 min puts the limit at 25 min, and the overrun already spends 20 + 10 = 30 min at
  // its level, so the note is certain to appear.
  const auto overruns = overrun_table(air_dive({{10.0, 0.0}}), 5.0, warnings);
  ASSERT_EQ(overruns.size(), 1u);
  const auto& notes = overruns[0].output.warnings;
  ASSERT_EQ(testing::count_code(notes, WarningCode::BailoutScenariosOmittedRuntime), 1u);
  // The note is added after the scenario is finished, and an open-circuit row appends nothing
  // later, so it is expected last.
  EXPECT_EQ(notes.back().message,
            "Overrun +10 min - 1 bailout scenario(s) omitted - runtime beyond 5× the loop plan (5 min) is treated as "
            "not survivable");
  EXPECT_TRUE(warnings.empty());

  std::vector<plan::PlanWarning> none;
  // A base runtime of 0 gives nothing to compare with, so the same dive gets no note.
  const auto unlimited = overrun_table(air_dive({{10.0, 0.0}}), 0.0, none);
  EXPECT_EQ(testing::count_code(unlimited[0].output.warnings, WarningCode::BailoutScenariosOmittedRuntime), 0u);
}

TEST(OverrunTable, AClosedCircuitOverrunHasItsOwnBailouts) {
  // Bailout cylinders too small for the ascent, so every bailout plan has its gas verdicts.
  input::PlanInput input = testing::loop_dive({45.0}, {planned_gas(21, 35, GasUseType::OcBailout, 3.0, 100.0),
                                                       planned_gas(50, 0, GasUseType::OcBailout, 3.0, 100.0)});
  input.config.overrun_config = input::OverrunConfig{.enabled = true, .rows = {{10.0, 0.0}}};
  std::vector<plan::PlanWarning> warnings;
  const auto overruns = overrun_table(input, 60.0, warnings);
  ASSERT_EQ(overruns.size(), 1u);
  const OverrunScenario& overrun = overruns[0];
  EXPECT_TRUE(overrun.loss_of_deco.empty());
  ASSERT_FALSE(overrun.bailouts.empty());
  const BailoutScenario& all = overrun.bailouts[0];
  EXPECT_EQ(all.id, "ovr:10x0/all");
  // The row prefix goes into the id but not the label; the overrun's caption appears in the label
  // of the warning scope instead.
  EXPECT_EQ(all.label, "All bailout gases");
  // The loop below would pass on an empty list, so the warnings must be shown to exist first.
  ASSERT_FALSE(all.output.warnings.empty());
  for (const auto& warning : all.output.warnings) {
    const auto* scope = std::get_if<plan::OverrunScope>(&warning.scope);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->scenario_id, "ovr:10x0/all");
    EXPECT_EQ(scope->label, "Overrun +10 min - bailout on All bailout gases");
  }
  // The closed-circuit overrun plan itself carries no open-circuit verdicts.
  EXPECT_EQ(testing::count_code(overrun.output.warnings, WarningCode::GasShort), 0u);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace benthorix::engine::gas
