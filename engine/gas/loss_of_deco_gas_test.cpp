/*
 * Checks the cases planned for a dive that loses deco gases: which cases exist, their order, ids,
 * labels, gas numbers and warning scopes, and the rule that flags a very long ascent. Several
 * tests build a small dive with deco_dive and deco, run loss_of_deco_gas on it and compare the
 * returned list by position. Gas numbers in ids and index lists are positions in the plan's gas
 * list, where the bottom gas is 0 and the first deco gas is 1.
 */
#include "engine/gas/loss_of_deco_gas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gas/scenario_test_support.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using plan::WarningCode;
using testing::count_code;
using testing::planned_gas;

// An open-circuit trimix dive with its deco gases after the bottom gas.
input::PlanInput deco_dive(std::vector<double> level_depths_m, std::vector<input::PlannedGas> deco_gases) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  // The bottom gas goes in first and takes index 0, so the gases that follow are numbered from 1
  // in the order given. Expected ids such as lod:g1 depend on this.
  input.gases = {planned_gas(18, 45, GasUseType::BottomGas, 24.0, 232.0)};
  for (auto& gas : deco_gases) input.gases.push_back(std::move(gas));
  for (const double depth_m : level_depths_m) input.levels.push_back({.depth_m = depth_m, .bottom_time_min = 20.0});
  return input;
}

// Sets the switch depth on the gas afterwards, since planned_gas is not given one. The helium
// share is 0, so a mix of 50 is labelled "50%".
input::PlannedGas deco(double o2, double switch_depth_m) {
  input::PlannedGas gas = planned_gas(o2, 0, GasUseType::DecoGas, 7.0, 200.0);
  gas.switch_depth_m = switch_depth_m;
  return gas;
}

// Keeps the order of the cases, so comparing the result checks the order as well as the ids.
std::vector<std::string> ids_of(const std::vector<LostGasScenario>& scenarios) {
  std::vector<std::string> ids;
  for (const auto& scenario : scenarios) ids.push_back(scenario.id);
  return ids;
}

// With a single deco gas, losing it and losing all deco gas are the same case, so no separate
// lod:all appears. The only level is also the last, so there is no earlier turning point either.
TEST(LossOfDecoGas, OneDecoGasOneLevelGivesOneCase) {
  const auto cases = loss_of_deco_gas(deco_dive({50.0}, {deco(50, 21)}), make_lost_gas_scope, false);
  ASSERT_EQ(cases.size(), 1u);
  EXPECT_EQ(cases[0].id, "lod:g1");
  EXPECT_EQ(cases[0].label, "Without 50%");
  EXPECT_EQ(cases[0].lost_gas_indices, (std::vector<std::size_t>{1}));
  EXPECT_EQ(cases[0].gas_indices, (std::vector<std::size_t>{0}));
  for (const auto& warning : cases[0].output.warnings) {
    EXPECT_EQ(warning.scope, make_lost_gas_scope("lod:g1", "Without 50%")) << warning.message;
  }
}

// Three lost sets (both gases, then each alone) at two points give 3 x 2 = 6 cases. The
// end-of-bottom cases come first, then the same sets for turning at the end of level 0.
TEST(LossOfDecoGas, TwoDecoGasesTwoLevelsGiveSixCasesInOrder) {
  const auto cases = loss_of_deco_gas(deco_dive({50.0, 40.0}, {deco(50, 21), deco(100, 6)}), make_lost_gas_scope, false);
  EXPECT_EQ(ids_of(cases), (std::vector<std::string>{"lod:all", "lod:g1", "lod:g2", "lod:l0:all", "lod:l0:g1",
                                                     "lod:l0:g2"}));
  std::vector<std::string> labels;
  for (const auto& c : cases) labels.push_back(c.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Without any deco gas", "Without 50%", "Without 100%",
                                              "Turning at 50 m - Without any deco gas", "Turning at 50 m - Without 50%",
                                              "Turning at 50 m - Without 100%"}));
  // Turning at the end of level 0: the 40 m level is not flown.
  for (std::size_t i = 3; i < cases.size(); ++i) {
    // Only Level rows are refused: a row of another type may still be at 40 m on the way up from
    // 50 m.
    for (const auto& row : cases[i].output.steps) {
      EXPECT_FALSE(row.step_type == core::StepType::Level && row.depth_m == 40.0)
          << cases[i].id << " " << core::step_type_name(row.step_type) << " at " << row.time_min;
    }
  }
  // Losing every deco gas is what the case describes, not a fault of it.
  EXPECT_EQ(count_code(cases[0].output.warnings, WarningCode::GasSetNoDecoGas), 0u);
  EXPECT_EQ(cases[0].gas_indices, (std::vector<std::size_t>{0}));
}

// Removing gas 1 moves oxygen from index 2 to 1 in the case's own input, so the output has to be
// numbered back to the plan's list. Index 1 turning up in the results would mean the shifted
// number leaked out.
TEST(LossOfDecoGas, GasNumbersOfTheCaseAreThePlansOwn) {
  const auto cases = loss_of_deco_gas(deco_dive({50.0}, {deco(50, 21), deco(100, 6)}), make_lost_gas_scope, true);
  ASSERT_EQ(cases.size(), 3u);
  const LostGasScenario& without_50 = cases[1];
  ASSERT_EQ(without_50.id, "lod:g1");
  EXPECT_EQ(without_50.gas_indices, (std::vector<std::size_t>{0, 2}));
  bool saw_oxygen = false;
  for (const auto& row : without_50.output.summary.gas_consumption) {
    // A row without a gas index passes this check; the 99 only stands in for it in the failure
    // text.
    EXPECT_NE(row.gas_index, std::optional<std::size_t>(1)) << row.gas_index.value_or(99);
    if (row.gas_index == 2u) saw_oxygen = true;
  }
  EXPECT_TRUE(saw_oxygen);
  for (const auto& entry : without_50.output.summary.gas_ledger) {
    for (const std::size_t index : entry.gas_indices) EXPECT_NE(index, 1u);
  }
}

// Three inputs give an empty list rather than an error: a travel gas is not a deco gas, a loop
// dive with an open-circuit bailout has none to lose, and the last plan cannot be used.
TEST(LossOfDecoGas, NothingToLoseGivesNoCase) {
  input::PlanInput no_deco = deco_dive({40.0}, {planned_gas(32, 0, GasUseType::TravelGas)});
  EXPECT_TRUE(loss_of_deco_gas(no_deco, make_lost_gas_scope, false).empty());

  input::PlanInput loop = testing::loop_dive({40.0}, {planned_gas(50, 0, GasUseType::OcBailout)});
  EXPECT_TRUE(loss_of_deco_gas(loop, make_lost_gas_scope, false).empty());

  input::PlanInput invalid = deco_dive({40.0}, {deco(50, 21)});
  // This dive does have a deco gas, so the NaN altitude alone accounts for the empty result.
  invalid.config.altitude_m = NAN;
  EXPECT_TRUE(loss_of_deco_gas(invalid, make_lost_gas_scope, false).empty());
}

TEST(LossOfDecoGas, LongAscentRule) {
  struct Case {
    double planned_tts_min;
    double tts_min;
    bool warns;
  };
  // The ratio alone does not decide: 60 to 300 and 14 to 70 are both five times the plan, yet only
  // the first warns. At 360 min even 1.2 times the plan warns, while 359.9 min at about 3.6 times
  // does not.
  const Case cases[] = {{60, 300, true}, {14, 70, false}, {300, 360, true}, {60, 200, false}, {60, 359.9, true},
                        {100, 359.9, false}};
  for (const Case& c : cases) {
    // The call takes the lost-gas time first and the planned time second, the reverse of the order
    // in the table.
    EXPECT_EQ(long_ascent_issue(c.tts_min, c.planned_tts_min, 3.0).has_value(), c.warns)
        << c.planned_tts_min << " -> " << c.tts_min;
  }
  // A planned time to surface below 1 min counts as 1 min.
  EXPECT_EQ(long_ascent_issue(70.0, 0.5, 3.0)->multiple, 70.0);

  // The multiple is 300 / 60 = 5.0. The third argument, 3.0, comes back in the message as the 3 m
  // last stop.
  const auto issue = long_ascent_issue(300.0, 60.0, 3.0);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->tts_min, 300.0);
  EXPECT_EQ(issue->multiple, 5.0);
  EXPECT_EQ(issue->planned_tts_min, 60.0);
  const plan::PlanWarning warning = plan::report_issue(*issue, make_lost_gas_scope("lod:g1", "Without 50%"));
  EXPECT_EQ(warning.message,
            "Loss of deco plan (Without 50%) - Without this gas the ascent takes 300 min, 5.0x the planned 60 min. "
            "This is not a survivable plan in practice: carry the deco gas. Most of the time is the 3 m last stop "
            "waiting for the slowest tissues to clear on back gas.");
  EXPECT_EQ(warning.severity, plan::WarningSeverity::Error);
}

TEST(LossOfDecoGas, AirBreaksFollowTheirGas) {
  input::PlanInput input = deco_dive({50.0}, {deco(50, 21), deco(100, 6), planned_gas(21, 0, GasUseType::DecoGas)});
  input::AirBreakConfig breaks;
  breaks.enabled = true;
  breaks.deco_interval_min = 20.0;
  breaks.break_duration_min = 5.0;
  // Points at the air in the plan's list: 0 bottom gas, 1 50%, 2 oxygen, 3 air.
  breaks.break_gas_index = 3;
  input.config.air_breaks = breaks;

  // Dropping gas 1 from four gases leaves three and moves air from index 3 to 2, so the break gas
  // index has to move with it or it would point past the end.
  const input::PlanInput keeps_air = lost_gas_case_input(input, std::vector<std::size_t>{1}, EndOfBottom{});
  ASSERT_TRUE(keeps_air.config.air_breaks);
  EXPECT_EQ(keeps_air.config.air_breaks->break_gas_index, std::optional<std::size_t>(2));
  EXPECT_EQ(keeps_air.gases.size(), 3u);

  // Air is among the lost gases here, so the breaks are switched off instead of keeping an index
  // to a gas that is gone.
  const input::PlanInput loses_air = lost_gas_case_input(input, std::vector<std::size_t>{1, 2, 3}, EndOfBottom{});
  EXPECT_FALSE(loses_air.config.air_breaks);
  EXPECT_EQ(loses_air.gases.size(), 1u);
  EXPECT_TRUE(input.config.air_breaks);  // the input itself is left alone
}

TEST(LossOfDecoGas, FindsOneCaseByItsId) {
  const input::PlanInput input = deco_dive({50.0, 40.0}, {deco(50, 21), deco(100, 6)});
  const auto all = loss_of_deco_gas(input, make_lost_gas_scope, false);
  const auto found = find_lost_gas_scenario(input, "lod:l0:g2");
  ASSERT_TRUE(found);
  // The lookup takes no scope maker, yet its result must equal the sixth case, which was planned
  // with make_lost_gas_scope.
  EXPECT_EQ(*found, all[5]);
  // The plan's gases end at index 2, and a bare "all" lacks the lod: prefix, so neither id names a
  // case.
  EXPECT_FALSE(find_lost_gas_scenario(input, "lod:g3"));
  EXPECT_FALSE(find_lost_gas_scenario(input, "all"));
}

TEST(LostGasScenarioId, NamesThePointAndTheLostGases) {
  // The second argument is the number of deco gases in the plan. Two lost of two is "all", one of
  // one keeps its number, and two of three are listed as g1+g2.
  EXPECT_EQ(lost_gas_scenario_id(std::vector<std::size_t>{1, 2}, 2, EndOfBottom{}), "lod:all");
  EXPECT_EQ(lost_gas_scenario_id(std::vector<std::size_t>{1}, 1, EndOfBottom{}), "lod:g1");
  EXPECT_EQ(lost_gas_scenario_id(std::vector<std::size_t>{1, 2}, 3, EndOfLevel{.level = 2}), "lod:l2:g1+g2");
  EXPECT_EQ(lost_gas_sets(std::vector<std::size_t>{4}), (std::vector<std::vector<std::size_t>>{{4}}));
  EXPECT_EQ(lost_gas_sets(std::vector<std::size_t>{1, 4}), (std::vector<std::vector<std::size_t>>{{1, 4}, {1}, {4}}));
  // With the flag set only the end of the bottom remains. Without it three levels add the ends of
  // levels 0 and 1; the end of level 2 is already the end of the bottom.
  EXPECT_EQ(lost_gas_points(3, true), (std::vector<ScenarioPoint>{EndOfBottom{}}));
  EXPECT_EQ(lost_gas_points(3, false),
            (std::vector<ScenarioPoint>{EndOfBottom{}, EndOfLevel{.level = 0}, EndOfLevel{.level = 1}}));
}

}  // namespace
}  // namespace benthorix::engine::gas
