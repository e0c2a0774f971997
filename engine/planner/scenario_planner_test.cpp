/*
 * Checks the scenario planner end to end by flying small dive plans and inspecting the runtime
 * rows, warnings, summary and figures that come back. The helpers at the top build an open-circuit
 * or closed-circuit plan, and the tests then change only the fields they are about. Most tests go
 * through plan(), which starts from a fresh surface state. Without a scenario spec the run is the
 * plan's own ascent, while a spec picks the moment of failure and what the diver does next.
 * Expected times rest on the default descent rate of 20 m/min, so 30 m is reached at 1.5 min, and
 * a level's minutes count from arrival at its depth.
 */
#include "engine/planner/scenario_planner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::planner {
namespace {

using core::RuntimeRow;
using core::StepType;
using input::GasUseType;
using plan::WarningCode;

// Surface pressure in bar. It seeds the starting state in the tests and is the base for the
// expected surface ppO2.
constexpr double kSea = 1.01325;

// Percentages are whole numbers, not fractions: 21 means 21 % oxygen. The gas's own ppO2 limit
// stays empty unless a test passes one.
input::PlannedGas planned(double o2, double he, GasUseType use, std::optional<double> max_ppo2 = std::nullopt) {
  input::PlannedGas gas;
  gas.o2_percent = o2;
  gas.he_percent = he;
  gas.use_type = use;
  gas.max_ppo2 = max_ppo2;
  return gas;
}

// The order of gases matters to callers that extend the plan, because scenario specs refer to
// gases by their index in this list, and levels likewise by theirs.
input::PlanInput air_dive(double depth_m, double minutes) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.85;
  input.gases = {planned(21, 0, GasUseType::BottomGas)};
  input.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  return input;
}

// A closed-circuit dive on 10/50 with two bailout gases that reach 21 m (50 %) and 6 m (oxygen).
input::PlanInput loop_dive(double depth_m, double minutes) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.85;
  input.config.ccr_mode = true;
  // A single setpoint of 1.3 from the surface down, so no setpoint change happens during the dive
  // unless a test replaces this list.
  input.config.ccr_setpoints = {{1.3, input::SetpointSwitch::at_depth(0.0)}};
  input.config.max_ppo2_deco = 1.7;
  // Index 0 is the diluent, 1 the 50 % mix and 2 the oxygen; the bailout lists {1, 2} below rely
  // on this order. At 21 m the 50 % mix gives about 0.5 x 3.1 = 1.56 bar, under its 1.6 limit, and
  // at 24 m about 1.7, over it. Oxygen at 6 m gives slightly more than 1.6 bar, hence its limit of
  // 1.62.
  input.gases = {planned(10, 50, GasUseType::CcrDiluent), planned(50, 0, GasUseType::OcBailout, 1.6),
                 planned(100, 0, GasUseType::OcBailout, 1.62)};
  input.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  return input;
}

// Every call builds its own model and surface state, so no tissue or oxygen loading leaks from one
// run to the next. A test that needs a preloaded state has to call plan_scenario itself.
ScenarioRun<buhlmann::BuhlmannTissues> plan(const input::PlanInput& input,
                                            const std::optional<gas::ScenarioSpec>& spec = std::nullopt) {
  const buhlmann::Zhl16c model;
  return plan_scenario(model, input, spec, initial_model_state(model, kSea));
}

// Keeps the order of the warnings, which the tests on warning order depend on.
std::vector<WarningCode> codes(const std::vector<plan::PlanWarning>& warnings) {
  std::vector<WarningCode> result;
  for (const auto& w : warnings) result.push_back(w.code);
  return result;
}

std::size_t count_code(const std::vector<plan::PlanWarning>& warnings, WarningCode code) {
  return std::ranges::count_if(warnings, [code](const plan::PlanWarning& w) { return w.code == code; });
}

// Level rows include the surface row at time 0, so a caller counting levels gets one more than the
// minutes flown at depth.
std::vector<double> times_of(const std::vector<RuntimeRow>& rows, StepType type) {
  std::vector<double> result;
  for (const auto& row : rows) {
    if (row.step_type == type) result.push_back(row.time_min);
  }
  return result;
}

// With no gas the run stops before the other setup checks: the 25 m/min descent, which raises a
// warning in other tests, must not add one here. The summary reports 0 % CNS, while the figures
// and the final state carry the starting exposure through unchanged.
TEST(ScenarioPlanner, WithoutGasReturnsOnlyTheNoGasWarningAndReason) {
  input::PlanInput input = air_dive(30, 20);
  input.gases.clear();
  input.config.descent_segments = {{std::nullopt, 25.0}};
  const buhlmann::Zhl16c model;
  auto start = initial_model_state(model, kSea);
  // A non-zero starting exposure makes the difference visible; from a clean start, zero and
  // "carried over" would look the same.
  start.oxygen = {12.0, 30.0};
  const auto run = plan_scenario(model, input, std::nullopt, start);
  EXPECT_TRUE(run.outcome.steps.empty());
  EXPECT_EQ(codes(run.outcome.warnings), std::vector<WarningCode>{WarningCode::NoGasConfigured});
  ASSERT_TRUE(run.outcome.summary.unresolvable);
  EXPECT_EQ(run.outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoBreathableGas);
  EXPECT_FALSE(run.outcome.summary.unresolvable->depth_m);
  EXPECT_EQ(run.outcome.summary.unresolvable->detail,
            "This scenario leaves no gas to breathe, so it has no schedule: there is nothing to ascend on. Keep at "
            "least one cylinder the diver can breathe at every depth of the dive.");
  EXPECT_EQ(run.outcome.summary.cns_percent, 0.0);
  EXPECT_EQ(run.figures.cns_percent, 12.0);
  EXPECT_EQ(run.figures.otu, 30.0);
  EXPECT_FALSE(run.figures.loop_assumed_to_m);
  EXPECT_EQ(run.final_state, start);
}

// A descent is cut into one-minute rows plus a shorter remainder. At 20 m/min, 40 m takes exactly
// two rows. At 18 m/min two minutes reach 36 m, and the last 4 m take 4/18 min.
TEST(ScenarioPlanner, DescentStepsLastAtMostOneMinute) {
  struct Case {
    double rate_m_per_min;
    std::vector<double> expected_times;
  };
  const Case cases[] = {{20.0, {1.0, 2.0}}, {18.0, {1.0, 2.0, 2.0 + 4.0 / 18.0}}};
  for (const Case& c : cases) {
    // Zero bottom minutes, so the descent is followed by no level rows.
    input::PlanInput input = air_dive(40, 0);
    input.config.descent_segments = {{std::nullopt, c.rate_m_per_min}};
    const auto run = plan(input);
    const auto times = times_of(run.outcome.steps, StepType::Descent);
    ASSERT_EQ(times.size(), c.expected_times.size()) << c.rate_m_per_min;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.expected_times[i], 1e-12);
    EXPECT_TRUE(times_of(run.outcome.steps, StepType::Level).size() == 1);  // the surface row only
  }
}

TEST(ScenarioPlanner, SetupWarningsComeFirstInTheirOrder) {
  input::PlanInput input = air_dive(20, 10);
  input.config.water_temperature_c = 60.0;
  // Two segments, both too fast, give two descent warnings: the check runs per segment, not once
  // per plan. The segment without a depth covers the rest of the way down.
  input.config.descent_segments = {{10.0, 25.0}, {std::nullopt, 25.0}};
  input.config.ascent_rates = {12.0, 7.0, 4.0};
  const auto run = plan(input);
  const std::vector<WarningCode> expected{WarningCode::GasTemperatureOutOfRange, WarningCode::DescentRateHigh,
                                          WarningCode::DescentRateHigh, WarningCode::AscentRateToFirstStopHigh,
                                          WarningCode::AscentRateBetweenStopsHigh,
                                          WarningCode::AscentRateToSurfaceHigh};
  const auto got = codes(run.outcome.warnings);
  // The length check must come before the comparison, which would otherwise read past the end of a
  // shorter list. Only the leading warnings are compared, so later ones from the dive itself are
  // allowed.
  ASSERT_GE(got.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
}

// The surface row is a Level row at time 0 without gas detail, unlike the rows at depth. The
// descent to 20 m takes 1 min, so three minutes at the level give rows at 2, 3 and 4 min, and the
// ascent starts at 4.
TEST(ScenarioPlanner, SurfaceRowAndLevelRowsOnOpenCircuit) {
  const auto run = plan(air_dive(20, 3));
  const auto& rows = run.outcome.steps;
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].time_min, 0.0);
  EXPECT_EQ(rows[0].depth_m, 0.0);
  EXPECT_EQ(rows[0].step_type, StepType::Level);
  EXPECT_EQ(rows[0].gas, "air");
  EXPECT_NEAR(*rows[0].ppo2, kSea * 0.21, 1e-12);
  EXPECT_FALSE(rows[0].gas_detail);
  const auto levels = times_of(rows, StepType::Level);
  EXPECT_EQ(levels, (std::vector<double>{0.0, 2.0, 3.0, 4.0}));  // surface row, then one row a minute
  for (const auto& row : rows) {
    if (row.step_type == StepType::Level && row.time_min > 0) {
      EXPECT_EQ(row.depth_m, 20.0);
      ASSERT_TRUE(row.gas_detail);
      EXPECT_EQ(row.mode, core::CircuitMode::OC);
    }
  }
  EXPECT_EQ(run.outcome.summary.max_depth_m, 20.0);
  EXPECT_EQ(run.figures.bailout_at_min, 4.0);
  EXPECT_EQ(run.figures.scenario_start_min, 4.0);
  EXPECT_EQ(run.figures.bailout_depth_m, 20.0);
}

// Checks on a level must not hang on its rows. EAN32 at 40 m is at about 0.32 x 5 = 1.6 bar and is
// reported exactly once, although the level lasts no time.
TEST(ScenarioPlanner, ZeroMinuteLevelWritesNoRowsButRunsItsChecks) {
  input::PlanInput input = air_dive(40, 0);
  input.gases = {planned(32, 0, GasUseType::BottomGas, 1.6)};
  const auto run = plan(input);
  EXPECT_EQ(times_of(run.outcome.steps, StepType::Level).size(), 1u);
  EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::Ppo2BottomExceeded), 1u);
}

TEST(ScenarioPlanner, LevelOxygenChecksNameTheLevel) {
  struct Case {
    double depth_m;
    std::vector<WarningCode> expected;
  };
  // EAN50 allowed to 1.8 bar: 1.45 bar at 19 m, 1.7 bar at 24 m (salt water).
  const Case cases[] = {
      {19.0, {WarningCode::Ppo2BottomExceeded}},
      {24.0, {WarningCode::Ppo2BottomExceeded, WarningCode::Ppo2AbsoluteExceeded}},
  };
  for (const Case& c : cases) {
    input::PlanInput input = air_dive(10, 5);
    // The raised limit of 1.8 bar keeps the gas usable at both depths. The first level at 10 m
    // gives only about 0.5 x 2 = 1.0 bar, so the warnings collected belong to the second level.
    input.gases = {planned(50, 0, GasUseType::BottomGas, 1.8)};
    input.levels.push_back({.depth_m = c.depth_m, .bottom_time_min = 5});
    const auto run = plan(input);
    std::vector<WarningCode> level_codes;
    for (const auto& w : run.outcome.warnings) {
      if (w.code == WarningCode::Ppo2BottomExceeded || w.code == WarningCode::Ppo2AbsoluteExceeded) {
        level_codes.push_back(w.code);
      }
    }
    EXPECT_EQ(level_codes, c.expected) << c.depth_m;
    // Levels are numbered from 1 in messages, so index 1 appears as "level 2".
    EXPECT_NE(run.outcome.warnings[0].message.find("level 2"), std::string::npos) << run.outcome.warnings[0].message;
  }
}

// Minute rows alone would fall at 20, 40 and 60 m. The switch at 30 m has to cut the second minute
// short, at 30 / 20 = 1.5 min, so the expected order is descent row, switch row, then descent on
// the new gas.
TEST(ScenarioPlanner, TravelGasSwitchEndsADescentStepAtTheSwitchDepth) {
  input::PlanInput input = air_dive(60, 0);
  input.gases = {planned(21, 0, GasUseType::TravelGas), planned(15, 45, GasUseType::BottomGas)};
  input.gases[0].switch_depth_m = 30.0;
  input.gases[1].max_ppo2 = 1.3;
  const auto run = plan(input);
  const auto& rows = run.outcome.steps;
  const auto sw = std::ranges::find_if(rows, [](const RuntimeRow& r) { return r.step_type == StepType::GasSwitch; });
  ASSERT_NE(sw, rows.end());
  EXPECT_EQ(sw->gas, "15/45");
  EXPECT_NEAR(sw->depth_m, 30.0, 1e-9);
  EXPECT_NEAR(sw->time_min, 1.5, 1e-9);
  // Guards the std::prev calls below, which need a row before the switch.
  ASSERT_NE(sw, rows.begin());
  EXPECT_EQ(std::prev(sw)->step_type, StepType::Descent);
  EXPECT_NEAR(std::prev(sw)->depth_m, 30.0, 1e-9);
  EXPECT_EQ(std::next(sw)->step_type, StepType::Descent);
  EXPECT_EQ(std::next(sw)->gas, "15/45");
}

// Moving up to a shallower level obeys decompression like any ascent. Five minutes at 30 m allow a
// direct move to 20 m, and the transit adds no level rows.
TEST(ScenarioPlanner, ShallowerLevelIsReachedThroughTheScheduler) {
  input::PlanInput input = air_dive(30, 5);
  input.levels.push_back({.depth_m = 20.0, .bottom_time_min = 5});
  const auto run = plan(input);
  EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::TransitRequiredDecoStops), 0u);
  std::vector<double> level_depths;
  for (const auto& row : run.outcome.steps) {
    if (row.step_type == StepType::Level && row.time_min > 0) level_depths.push_back(row.depth_m);
  }
  EXPECT_EQ(level_depths, (std::vector<double>{30, 30, 30, 30, 30, 20, 20, 20, 20, 20}));

  // Thirty minutes at 50 m call for stops before 9 m can be reached, and the transit reports them
  // with a single warning.
  input::PlanInput deep = air_dive(50, 30);
  deep.levels.push_back({.depth_m = 9.0, .bottom_time_min = 5});
  const auto deco_run = plan(deep);
  EXPECT_EQ(count_code(deco_run.outcome.warnings, WarningCode::TransitRequiredDecoStops), 1u);
}

TEST(ScenarioPlanner, OwnAscentReportsTimeToSurfaceFromTheEndOfTheLevel) {
  const auto run = plan(air_dive(30, 20));
  const double end_of_level = 1.5 + 20.0;
  EXPECT_DOUBLE_EQ(run.figures.bailout_at_min, end_of_level);
  const double final_time = run.outcome.steps.back().time_min;
  EXPECT_EQ(run.outcome.steps.back().depth_m, 0.0);
  EXPECT_EQ(run.outcome.summary.total_runtime_min, std::round(final_time));
  // Time to surface is rounded after the subtraction. Subtracting already rounded times could
  // differ by a minute, since the level ends on a half minute, at 21.5.
  EXPECT_EQ(run.outcome.summary.tts_min, std::round(final_time - end_of_level));
  EXPECT_EQ(run.outcome.summary.cns_percent, run.final_state.oxygen.cns_percent);
  EXPECT_EQ(run.figures.otu, run.final_state.oxygen.otu);
}

// The failure point is the end of the first level, so the planned 40 m level must leave no trace:
// the maximum depth stays 30 m and the bailout comes at 6.5 min.
TEST(ScenarioPlanner, EndOfLevelPointFliesOnlyTheLevelsUpToIt) {
  input::PlanInput input = air_dive(30, 5);
  input.levels.push_back({.depth_m = 40.0, .bottom_time_min = 5});
  const gas::ScenarioSpec spec{gas::EndOfLevel{0}, gas::OpenCircuitBailout{{0}}};
  const auto run = plan(input, spec);
  EXPECT_EQ(run.outcome.summary.max_depth_m, 30.0);
  EXPECT_DOUBLE_EQ(run.figures.bailout_at_min, 1.5 + 5.0);
}

// At 60 m the 50 % mix would be at about 3.5 bar, far over its limit, so neither bailout gas can
// be breathed there. The schedule then has two switch rows: one at 60 m that stays on the loop,
// and one at 21 m that goes to open circuit.
TEST(ScenarioPlanner, BailoutBelowTheGasesAscendsOnTheLoopFirst) {
  const auto run = plan(loop_dive(60, 10), gas::ScenarioSpec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{1, 2}}});
  ASSERT_FALSE(run.outcome.summary.unresolvable);
  const auto& w = run.outcome.warnings;
  const auto below = std::ranges::find_if(w, [](const auto& x) {
    return x.code == WarningCode::BailoutGasNotBreathableBelow;
  });
  ASSERT_NE(below, w.end());
  EXPECT_EQ(below->message,
            "No bailout gas is breathable at 60 m. This scenario assumes the loop keeps working until 21 m. Carry a "
            "bailout mix that reaches the bail depth.");
  ASSERT_TRUE(run.figures.loop_assumed_to_m);
  EXPECT_EQ(*run.figures.loop_assumed_to_m, 21.0);
  EXPECT_EQ(run.figures.bailout_depth_m, 60.0);

  const auto& rows = run.outcome.steps;
  const auto first_after = std::ranges::find_if(rows, [&](const RuntimeRow& r) {
    // The small tolerance keeps the switch row written at the very moment of bailout, and skips
    // anything earlier.
    return r.time_min >= run.figures.bailout_at_min - 1e-9 && r.step_type == StepType::GasSwitch;
  });
  ASSERT_NE(first_after, rows.end());
  EXPECT_EQ(first_after->depth_m, 60.0);
  EXPECT_EQ(first_after->gas, "10/50");
  EXPECT_EQ(first_after->mode, core::CircuitMode::CC);
  const auto to_bailout = std::find_if(std::next(first_after), rows.end(), [](const RuntimeRow& r) {
    return r.step_type == StepType::GasSwitch;
  });
  ASSERT_NE(to_bailout, rows.end());
  EXPECT_NEAR(to_bailout->depth_m, 21.0, 1e-9);
  EXPECT_EQ(to_bailout->gas, "50%");
  EXPECT_EQ(to_bailout->mode, core::CircuitMode::OC);
  // Everything after the hand-over is breathed off the loop, oxygen from 6 m.
  bool on_oxygen = false;
  for (auto it = std::next(to_bailout); it != rows.end(); ++it) {
    EXPECT_EQ(it->mode, core::CircuitMode::OC) << it->time_min;
    if (it->gas == "100%") on_oxygen = true;
  }
  EXPECT_TRUE(on_oxygen);
}

// At 18 m the 50 % mix is at about 1.4 bar, within its 1.6 limit, so bailout is immediate. Only
// rows strictly later than the bailout are examined, because rows at that same instant can still
// be on the loop.
TEST(ScenarioPlanner, BailoutWithinReachOfTheGasesNeedsNoLoopAscent) {
  const auto run = plan(loop_dive(18, 10), gas::ScenarioSpec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{1, 2}}});
  EXPECT_FALSE(run.figures.loop_assumed_to_m);
  EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::BailoutGasNotBreathableBelow), 0u);
  const auto& rows = run.outcome.steps;
  const auto after = std::ranges::find_if(rows, [&](const RuntimeRow& r) {
    return r.time_min > run.figures.bailout_at_min + 1e-9;
  });
  ASSERT_NE(after, rows.end());
  EXPECT_EQ(after->mode, core::CircuitMode::OC);
}

// Index 7 matches none of the three gases, so the bailout is left with nothing to breathe. Unlike
// a plan with no gases at all, this run has passed the setup checks, and its descent warning must
// survive next to the reason.
TEST(ScenarioPlanner, BailoutOntoNoGasEndsWithoutASchedule) {
  input::PlanInput input = loop_dive(30, 10);
  input.config.descent_segments = {{std::nullopt, 25.0}};
  const auto run = plan(input, gas::ScenarioSpec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{7}}});
  EXPECT_TRUE(run.outcome.steps.empty());
  ASSERT_TRUE(run.outcome.summary.unresolvable);
  EXPECT_EQ(run.outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoBreathableGas);
  EXPECT_EQ(run.outcome.summary.unresolvable->detail, kNoBreathableGasDetail);
  EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::DescentRateHigh), 1u);
}

// Fills only the two fields shared by the loop failure tests; they set the exit time or the
// hand-off on the result when they need one.
gas::LoopFailure failure(gas::LoopContinuation continuation, std::size_t plug) {
  gas::LoopFailure f;
  f.continuation = continuation;
  f.plug_gas_index = plug;
  return f;
}

// The exit time lies between the failure and the start of the ascent. The failure is at 11.5 min,
// so 2.5 min of exit give rows at 12.5, 13.5 and 14.0, the last one a half-minute remainder, and
// the ascent begins at 14.0.
TEST(ScenarioPlanner, ExitTimeIsFlownOnTheFailedLoopInMinuteRows) {
  gas::LoopFailure f = failure(gas::LoopContinuation::ExitThenAscend, 0);
  f.exit_time_min = 2.5;
  const auto run = plan(loop_dive(30, 10), gas::ScenarioSpec{gas::EndOfLevel{0}, f});
  const double end_of_level = 1.5 + 10.0;
  EXPECT_DOUBLE_EQ(run.figures.scenario_start_min, end_of_level);
  EXPECT_DOUBLE_EQ(run.figures.bailout_at_min, end_of_level + 2.5);
  EXPECT_EQ(run.figures.scenario_start_depth_m, 30.0);
  std::vector<double> exit_rows;
  for (const auto& row : run.outcome.steps) {
    if (row.step_type == StepType::Level && row.time_min > end_of_level + 1e-9) {
      exit_rows.push_back(row.time_min);
      EXPECT_EQ(row.mode, core::CircuitMode::CC);
      EXPECT_EQ(row.gas, "10/50");
    }
  }
  // Exact comparison works because these times are whole or half minutes, which a double holds
  // exactly.
  EXPECT_EQ(exit_rows, (std::vector<double>{end_of_level + 1, end_of_level + 2, end_of_level + 2.5}));
  EXPECT_TRUE(run.outcome.summary.gas_consumption.empty());
}

// The scenario starts on arrival at the level, not when the transit to it begins, so the start
// depth is already 30 m.
TEST(ScenarioPlanner, CompleteProfileFailureStartsAtItsLevel) {
  input::PlanInput input = loop_dive(20, 5);
  input.levels.push_back({.depth_m = 30.0, .bottom_time_min = 5});
  const auto run = plan(input, gas::ScenarioSpec{gas::StartOfLevel{1},
                                                 failure(gas::LoopContinuation::CompleteProfile, 0)});
  // Level 2 starts after 1 min of descent, 5 min at 20 m and 0.5 min down to 30 m.
  EXPECT_DOUBLE_EQ(run.figures.scenario_start_min, 1.0 + 5.0 + 0.5);
  EXPECT_EQ(run.figures.scenario_start_depth_m, 30.0);
}

// From 40 m the loop is used up to the hand-off at 10 m, which gives one warning. From 6 m the
// diver is already above that depth, so there is no loop ascent to announce.
TEST(ScenarioPlanner, HandoffBelowItsDepthAscendsOnTheLoopFirst) {
  struct Case {
    double depth_m;
    std::size_t handoff_warnings;
  };
  const Case cases[] = {{40.0, 1}, {6.0, 0}};
  for (const Case& c : cases) {
    gas::LoopFailure f = failure(gas::LoopContinuation::AbortAscend, 0);
    f.handoff = gas::LoopHandoff{{1, 2}, 10.0};
    const auto run = plan(loop_dive(c.depth_m, 10), gas::ScenarioSpec{gas::EndOfLevel{0}, f});
    EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::LoopHandoffToOpenCircuit), c.handoff_warnings);
    const auto& rows = run.outcome.steps;
    // Rows shallower than the hand-off are breathed off the loop.
    for (const auto& row : rows) {
      // The lower of hand-off and dive depth marks where open circuit must hold: 10 m for the
      // first case and 6 m for the second. The 0.01 m margin leaves out rows at the boundary
      // itself, where the change takes place.
      if (row.time_min > run.figures.bailout_at_min + 1e-9 && row.depth_m < std::fmin(10.0, c.depth_m) - 0.01) {
        EXPECT_EQ(row.mode, core::CircuitMode::OC) << c.depth_m << " at " << row.time_min;
      }
    }
    EXPECT_TRUE(run.outcome.summary.gas_ledger.empty());
  }
}

// An empty hand-off list ends the same way as a bailout onto an unknown gas: no rows at all, not
// even for the part that could be flown on the loop.
TEST(ScenarioPlanner, HandoffOntoNoGasEndsWithoutASchedule) {
  gas::LoopFailure f = failure(gas::LoopContinuation::AbortAscend, 0);
  f.handoff = gas::LoopHandoff{{}, 10.0};
  const auto run = plan(loop_dive(30, 10), gas::ScenarioSpec{gas::EndOfLevel{0}, f});
  EXPECT_TRUE(run.outcome.steps.empty());
  ASSERT_TRUE(run.outcome.summary.unresolvable);
  EXPECT_EQ(run.outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoBreathableGas);
}

// The 50 % diluent is at about 1.5 bar at 20 m and 1.26 bar at 15 m, above the 0.7 setpoint at
// both levels. The condition therefore holds twice but may be reported only once per run.
TEST(ScenarioPlanner, DiluentAboveTheSetpointIsReportedOnce) {
  input::PlanInput input = loop_dive(20, 5);
  input.gases = {planned(50, 0, GasUseType::CcrDiluent, 1.6)};
  input.config.ccr_setpoints = {{0.7, input::SetpointSwitch::at_depth(0.0)}};
  input.levels.push_back({.depth_m = 15.0, .bottom_time_min = 5});
  const auto run = plan(input);
  EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::DiluentPpo2AboveSetpoint), 1u);
}

TEST(ScenarioPlanner, DepthSetpointSwitchFollowsTheDescentRowThatReachesIt) {
  input::PlanInput input = loop_dive(30, 0);
  input.config.ccr_setpoints = {{0.7, input::SetpointSwitch::at_depth(0.0)},
                                {1.3, input::SetpointSwitch::at_depth(20.0)}};
  const auto run = plan(input);
  const auto& rows = run.outcome.steps;
  const auto sw = std::ranges::find_if(rows, [](const RuntimeRow& r) { return r.step_type == StepType::SetpointSwitch; });
  // The first switch row found must already be the one to 1.3, so the setpoint in force from the
  // surface writes no row of its own.
  ASSERT_NE(sw, rows.end());
  EXPECT_EQ(*sw->ppo2, 1.3);
  EXPECT_EQ(sw->depth_m, 20.0);
  EXPECT_EQ(std::prev(sw)->step_type, StepType::Descent);
  // The switch takes no time: it shares the time of the descent row that ends at 20 m.
  EXPECT_EQ(std::prev(sw)->time_min, sw->time_min);
}

}  // namespace
}  // namespace benthorix::engine::planner
