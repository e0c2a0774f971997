/*
 * Plans small air dives with the ZHL-16C model and compares the rows, summary, series and warnings
 * that come back. air_dive builds the common input, which the tests then adjust, and stops_of
 * turns the running times of the rows into minutes per stop. Some tests call run_scenario
 * directly, where the final tissues or the safety-stop rule is the point. Others plan the same
 * input with and without a spec to show what a re-plan adds.
 */
#include "engine/planner/plan_with_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::planner {
namespace {

using core::RuntimeRow;
using core::StepType;
using input::GasUseType;
using plan::WarningCode;

// Sea-level pressure in bar. The direct run_scenario calls need it for their start state, while
// plan_with_model works out the surface pressure from the configured altitude.
constexpr double kSea = 1.01325;

// One level on open circuit with one cylinder of air and gradient factors 30/85. Whatever is not
// set here keeps its default, so a change of the config defaults can move the figures expected
// below.
input::PlanInput air_dive(double depth_m, double minutes) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.85;
  input::PlannedGas air;
  air.o2_percent = 21;
  air.use_type = GasUseType::BottomGas;
  input.gases = {air};
  input.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  return input;
}

// Stop time per stop depth, deepest first.
std::map<double, double, std::greater<>> stops_of(const std::vector<RuntimeRow>& rows) {
  // Row times are running totals, so the length of a row is its time less that of the row before.
  // A stop may take several rows at one depth, and the sum joins them.
  std::map<double, double, std::greater<>> stops;
  double previous_time = 0.0;
  for (const auto& row : rows) {
    if (row.step_type == StepType::Stop) stops[row.depth_m] += row.time_min - previous_time;
    // Moves on for travel rows too; otherwise the ascent to a stop would be counted as part of
    // that stop.
    previous_time = row.time_min;
  }
  return stops;
}

// Figures computed independently from the ZHL-16C formulas (Schreiner descent at 20 m/min, Haldane
// minutes at 45 m, the stop grid at 3 m, GF 30/85 on a line from the first stop, ascent rates
// 9/3/1 m/min, salt water at sea level) by a short script outside the code base.
TEST(PlanWithModel, AirDiveAt45MetresMatchesTheIndependentFigures) {
  const input::PlanInput input = air_dive(45.0, 25.0);
  const ModelPlan result = plan_with_model(buhlmann::Zhl16c{}, input);
  ASSERT_FALSE(result.outcome.summary.unresolvable);
  // Nothing is expected at 21 m or 18 m, and the size comparison below fails if a stop turns up
  // there.
  const std::map<double, double, std::greater<>> expected_stops{{24.0, 1.0}, {15.0, 3.0}, {12.0, 4.0},
                                                                {9.0, 6.0},  {6.0, 14.0}, {3.0, 22.0}};
  const auto stops = stops_of(result.outcome.steps);
  ASSERT_EQ(stops.size(), expected_stops.size());
  for (const auto& [depth, minutes] : expected_stops) {
    ASSERT_TRUE(stops.contains(depth)) << depth;
    EXPECT_NEAR(stops.at(depth), minutes, 1e-9) << depth;
  }
  // The 45 m descent takes 2.25 min and the level 25, the stops add 50, and travel adds 21/9 to 24
  // m, 21/3 to 3 m and 3/1 to the surface: 27.25 + 50 + 12.333 = 89.583. The summary rounds this
  // to 90.
  EXPECT_NEAR(result.outcome.steps.back().time_min, 89.58333333333333, 1e-9);
  EXPECT_EQ(result.outcome.summary.total_runtime_min, 90.0);
  EXPECT_EQ(result.outcome.summary.first_stop_depth_m, 24.0);
  // The bailout point of a plan without a spec is the end of the last level, 2.25 + 25 min. The
  // time to surface counts from there: 89.583 - 27.25 = 62.333, rounded to 62.
  EXPECT_DOUBLE_EQ(result.figures.bailout_at_min, 27.25);
  EXPECT_EQ(result.outcome.summary.tts_min, 62.0);
  EXPECT_FALSE(result.outcome.series);

  // ModelPlan does not carry the final tissues, so the same dive is run once more through
  // run_scenario, from a fresh state at sea level.
  const auto run = run_scenario(buhlmann::Zhl16c{}, input, std::nullopt,
                                initial_model_state(buhlmann::Zhl16c{}, kSea));
  // Nitrogen pressure in bar of the 16 compartments at the surface, in the model's own order.
  constexpr std::array<double, 16> expected_n2{
      0.9547272869998953, 1.0119945396959036, 1.1427905786866204, 1.3152531534211722,
      1.461888639968425,  1.523343636905107,  1.5022139900412057, 1.4205614037229353,
      1.3104457949583992, 1.2142919683463553, 1.137964722911196,  1.070113141090534,
      1.0115494341841114, 0.9615092269663705, 0.9201076567584039, 0.8862941089409162};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(run.final_state.tissues.n2_bar[i], expected_n2[i], 1e-9) << i;
    // Air holds no helium, so the helium pressures stay exactly zero and need no tolerance.
    EXPECT_EQ(run.final_state.tissues.he_bar[i], 0.0);
  }
}

// Runs a dive that needs no decompression and one that does, both with a safety stop configured.
// The second must come out equal to a plan with no safety stop configured at all, which also
// covers times, warnings and summary.
TEST(RunScenario, SafetyStopOnlyForDivesThatNeedNoStop) {
  input::PlanInput shallow = air_dive(12.0, 10.0);
  shallow.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  const buhlmann::Zhl16c model;
  const auto with_stop = run_scenario(model, shallow, std::nullopt, initial_model_state(model, kSea));
  EXPECT_EQ(std::ranges::count_if(with_stop.outcome.steps,
                                  [](const RuntimeRow& r) { return r.step_type == StepType::SafetyStop; }),
            1);

  input::PlanInput deep = air_dive(45.0, 25.0);
  deep.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  const auto deco = run_scenario(model, deep, std::nullopt, initial_model_state(model, kSea));
  EXPECT_TRUE(std::ranges::none_of(deco.outcome.steps,
                                   [](const RuntimeRow& r) { return r.step_type == StepType::SafetyStop; }));
  input::PlanInput plain = deep;
  plain.config.safety_stop.reset();
  // Comparing whole outcomes catches side effects that a count of safety-stop rows would miss.
  EXPECT_EQ(deco.outcome, run_scenario(model, plain, std::nullopt, initial_model_state(model, kSea)).outcome);
}

TEST(PlanWithModel, SeriesRowsAndWarningsComeBeforeThePlannersOwn) {
  input::PlanInput input = air_dive(18.0, 20.0);
  // A descent at 25 m/min is above the recommended 20, which makes the planner add a warning of
  // its own to set against the replay's.
  input.config.descent_segments = {{std::nullopt, 25.0}};
  input::PrecedingDive dive;
  dive.start_offset_min = 0.0;
  dive.levels = input.levels;
  dive.gases = input.gases;
  input.preceding_dives = {dive, dive};
  input.start_offset_min = 400.0;
  input.preceding_dives[1].start_offset_min = 10.0;  // overlaps the first
  const ModelPlan result = plan_with_model(buhlmann::Zhl16c{}, input);
  ASSERT_GE(result.outcome.warnings.size(), 2u);
  // The second dive starts at 10 min, before the 20 bottom minutes of the first are over, so the
  // replay warns of a negative interval. Its warnings are put in front of the planner's.
  EXPECT_EQ(result.outcome.warnings[0].code, WarningCode::SeriesNegativeSurfaceInterval);
  EXPECT_EQ(result.outcome.warnings[1].code, WarningCode::DescentRateHigh);
  ASSERT_TRUE(result.outcome.series);
  const auto& legs = result.outcome.series->legs;
  ASSERT_EQ(legs.size(), 3u);
  const auto& planned = legs[2];
  EXPECT_TRUE(planned.is_planned_dive);
  EXPECT_EQ(planned.index, 2u);
  EXPECT_EQ(planned.start_offset_min, 400.0);
  const double last_end = legs[1].start_offset_min + legs[1].runtime_min;
  // With no override the start comes from the clock, so the interval used and the clock interval
  // are the same figure.
  EXPECT_EQ(planned.surface_interval_min, 400.0 - last_end);
  EXPECT_EQ(planned.clock_surface_interval_min, 400.0 - last_end);
  EXPECT_EQ(planned.exit_otu, result.figures.otu);
  EXPECT_EQ(result.outcome.series->series_otu, planned.exit_otu);
  // Inert gas left over from the two earlier dives keeps the entry loading above that of a diver
  // saturated with air at the surface.
  EXPECT_GT(planned.entry_max_inert_bar, planned.surface_equilibrium_inert_bar);
}

// The planned dive has no clock start here, so its start is the end of the preceding dive plus the
// override, and the clock interval stays empty.
TEST(PlanWithModel, OverrideSetsThePlannedStart) {
  input::PlanInput input = air_dive(18.0, 20.0);
  input::PrecedingDive dive;
  dive.levels = input.levels;
  dive.gases = input.gases;
  input.preceding_dives = {dive};
  input.surface_interval_override_min = 60.0;
  const ModelPlan result = plan_with_model(buhlmann::Zhl16c{}, input);
  ASSERT_TRUE(result.outcome.series);
  const auto& legs = result.outcome.series->legs;
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs[1].start_offset_min, legs[0].runtime_min + 60.0);
  EXPECT_EQ(legs[1].surface_interval_min, 60.0);
  EXPECT_FALSE(legs[1].clock_surface_interval_min);
}

// A main plan keeps 20.01 m. The re-plan rounds up to the next tenth: 200.1 goes up to 201, which
// gives 20.1 m.
TEST(PlanWithModel, ReplansRoundTheirDepthsAndReportTheLimitUsed) {
  input::PlanInput input = air_dive(20.01, 10.0);
  input.config.include_tissues = true;
  const ModelPlan main_plan = plan_with_model(buhlmann::Zhl16c{}, input);
  EXPECT_EQ(main_plan.outcome.summary.max_depth_m, 20.01);
  EXPECT_TRUE(std::ranges::none_of(main_plan.outcome.steps, [](const RuntimeRow& r) {
    return r.limit_used_percent.has_value();
  }));

  const ModelPlan replan =
      plan_with_model(buhlmann::Zhl16c{}, input, gas::ScenarioSpec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{0}}});
  EXPECT_EQ(replan.outcome.summary.max_depth_m, 20.1);
  bool any_limit = false;
  for (const auto& row : replan.outcome.steps) {
    // Rounding a depth that is already rounded must leave it unchanged, which shows that the row
    // went through the rounding.
    EXPECT_EQ(row.depth_m, plan::round_depth_up(row.depth_m));
    if (row.limit_used_percent) {
      any_limit = true;
      EXPECT_GT(*row.limit_used_percent, 0.0);
    }
  }
  // Without this the test would also pass if no row carried a limit figure.
  EXPECT_TRUE(any_limit);
}


TEST(PlanWithModel, ReplansRunTheScheduleChecksThenTheVerdicts) {
  input::PlanInput input = air_dive(60.0, 10.0);
  // 3 l at 200 bar is about 600 l of gas, little for a dive at about 7 bar ambient, so the
  // sufficiency check of the re-plan has something to report.
  input.gases[0].tank_size_l = 3.0;
  input.gases[0].working_pressure_bar = 200.0;
  const auto has = [](const plan::PlanOutcome& outcome, WarningCode code) {
    return std::ranges::any_of(outcome.warnings, [code](const plan::PlanWarning& w) { return w.code == code; });
  };
  // A main plan gets these in the plan assembly, not here.
  const ModelPlan main_plan = plan_with_model(buhlmann::Zhl16c{}, input);
  EXPECT_FALSE(has(main_plan.outcome, WarningCode::HeliumFreeGasTooDeep));
  EXPECT_FALSE(has(main_plan.outcome, WarningCode::GasShort));

  const ModelPlan replan =
      plan_with_model(buhlmann::Zhl16c{}, input, gas::ScenarioSpec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{0}}});
  ASSERT_FALSE(replan.outcome.summary.unresolvable);
  const auto& warnings = replan.outcome.warnings;
  // Position of the first warning with this code, or the list's size if it is absent. The
  // ASSERT_TRUE checks come first so that the comparison of positions means something.
  const auto at = [&](WarningCode code) {
    return std::ranges::find_if(warnings, [code](const plan::PlanWarning& w) { return w.code == code; }) -
           warnings.begin();
  };
  ASSERT_TRUE(has(replan.outcome, WarningCode::HeliumFreeGasTooDeep));
  ASSERT_TRUE(has(replan.outcome, WarningCode::GasDensityAboveLimit));
  EXPECT_LT(at(WarningCode::HeliumFreeGasTooDeep), at(WarningCode::GasDensityAboveLimit));
  // The gas sufficiency verdict is appended after the schedule checks, so it comes last.
  EXPECT_EQ(warnings.back().code, WarningCode::GasShort);
}

}  // namespace
}  // namespace benthorix::engine::planner

namespace benthorix::engine::planner {
namespace {

// The configured algorithm makes the level resolution refuse a no-decompression level. The dive is
// still run for its warnings, and the schedule is cleared afterwards with the resolution's reason.
TEST(PlanWithModel, NoDecompressionLevelWithoutALimitKeepsWarningsButNoSchedule) {
  input::PlanInput input = air_dive(30.0, 20.0);
  input.config.algorithm = input::DecoAlgorithm::HybridFrontier;
  input.config.descent_segments = {{std::nullopt, 25.0}};
  input.levels[0].time_mode = input::LevelTimeMode::NoDeco;
  const ModelPlan result = plan_with_model(buhlmann::Zhl16c{}, input);
  EXPECT_TRUE(result.outcome.steps.empty());
  ASSERT_TRUE(result.outcome.summary.unresolvable);
  EXPECT_EQ(result.outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoDecoModeUnsupported);
  EXPECT_EQ(result.outcome.summary.total_runtime_min, 0.0);
  // Exactly one, so the warning is neither lost with the schedule nor repeated by the level
  // resolution.
  EXPECT_EQ(std::ranges::count_if(result.outcome.warnings,
                                  [](const plan::PlanWarning& w) { return w.code == WarningCode::DescentRateHigh; }),
            1);
}

}  // namespace
}  // namespace benthorix::engine::planner
