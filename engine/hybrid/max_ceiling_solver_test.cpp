/*
 * Plans whole dives with the max-ceiling solver and reads the result back from the runtime rows,
 * the ceiling timeline, the summary and the warnings. The dive tests start from one short air
 * dive, change the setting under test, solve it and reduce the rows to the ascent, its depths or
 * the minutes of a leg. A row's time is the end of its step, so durations come from neighbouring
 * rows, and expected minutes follow from the rates fixed in the base dive. The last test also runs
 * the profile and ascent stages by hand to compare states.
 */
#include "engine/hybrid/max_ceiling_solver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/oxygen_exposure.hpp"
#include "engine/core/water.hpp"
#include "engine/hybrid/frontier_test_support.hpp"
#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/planner/ascent_scheduler.hpp"
#include "engine/hybrid/hybrid_test_support.hpp"

namespace benthorix::engine::hybrid {
namespace {

using core::RuntimeRow;
using core::StepType;
using input::CeilingPolicy;
using input::GasUseType;
using plan::WarningCode;

using testing::planned;

// 40 m for 20 min on air at GF 30/80, sea level, salt water; a short search (two λ) keeps it quick.
input::PlanInput air_dive(double depth_m = 40.0, double minutes = 20.0) {
  input::PlanInput plan;
  plan.config.algorithm = input::DecoAlgorithm::HybridMaxCeiling;
  plan.config.gf_low = 0.3;
  plan.config.gf_high = 0.8;
  // At 3 m/min a 3 m leg takes 1 min, and at 1 m/min the 6 m from a last stop to the surface take
  // 6 min; the expected leg times below depend on these two rates.
  plan.config.ascent_rates.between_stops = 3.0;
  plan.config.ascent_rates.last_stop_to_surface = 1.0;
  input::HybridPlanConfig hybrid;
  input::FrontierConfig frontier;
  // Two values give the two frontier rows and the two runs that the report test counts.
  frontier.lambda_values = {0.0, 1.0};
  // The hybrid config must be set here, because tests reach through it to change the policy, the
  // multipliers or the dwell step.
  hybrid.frontier_config = frontier;
  plan.config.hybrid_config = hybrid;
  plan.levels = {input::DiveLevel{.depth_m = depth_m, .bottom_time_min = minutes}};
  plan.gases = {planned(21, 0, GasUseType::BottomGas)};
  return plan;
}

// The reference trimix dive: 60 m for 20 min on 18/45, 50 % from 21 m, oxygen from 6 m.
input::PlanInput trimix_dive() {
  input::PlanInput plan = air_dive(60.0, 20.0);
  plan.gases = {planned(18, 45, GasUseType::BottomGas), planned(50, 0, GasUseType::DecoGas, 21.0),
                planned(100, 0, GasUseType::DecoGas, 6.0)};
  return plan;
}

// The pressure has to match the plan's altitude, so the high-altitude test passes its own surface
// pressure instead of the default.
HybridState fresh(double surface_bar = core::kSeaLevelPressureBar) {
  return fresh_hybrid_state(input::ThalmannVariant::VVal79, surface_bar);
}

// Solves from a sea-level state. The clock passed here replaces the steady clock the solver uses
// by default to read the search budget, so the wall clock has no part in the result.
HybridPlan solve(const input::PlanInput& plan) {
  return solve_hybrid_max_ceiling(plan, fresh(), testing::frozen_clock());
}

// Keeps the order and any duplicates, so an ElementsAre on the result also checks the sequence of
// the warnings.
std::vector<WarningCode> codes_of(const plan::PlanOutcome& outcome) {
  std::vector<WarningCode> codes;
  for (const auto& warning : outcome.warnings) codes.push_back(warning.code);
  return codes;
}

// The rows after the end of the bottom: the ascent.
std::vector<RuntimeRow> ascent_rows(const plan::PlanOutcome& outcome) {
  std::vector<RuntimeRow> rows;
  bool bottom_done = false;
  for (const RuntimeRow& row : outcome.steps) {
    // The flag stays set after the first Stop or Ascent row, so a later row of another type still
    // counts as part of the ascent.
    if (row.step_type == StepType::Stop || row.step_type == StepType::Ascent) bottom_done = true;
    if (bottom_done) rows.push_back(row);
  }
  return rows;
}

// The depths the ascent visits, in order, each once.
std::vector<double> visited_depths(const std::vector<RuntimeRow>& ascent) {
  std::vector<double> depths;
  for (const RuntimeRow& row : ascent) {
    // Compares with the last depth kept, so a run of stop rows gives one entry: 9, 9, 9, 6 becomes
    // 9, 6. A depth met again after another one would be listed twice and break the exact lists
    // expected below.
    if (depths.empty() || depths.back() != row.depth_m) depths.push_back(row.depth_m);
  }
  return depths;
}

// The leg's duration: its Ascent row's time less the row before.
double leg_minutes_to(const plan::PlanOutcome& outcome, double depth_m) {
  // Starts at 1 because the leg's minutes need the row before it. The first Ascent row at exactly
  // this depth is taken; the comparison has no tolerance.
  for (std::size_t i = 1; i < outcome.steps.size(); ++i) {
    const RuntimeRow& row = outcome.steps[i];
    if (row.step_type == StepType::Ascent && row.depth_m == depth_m) return row.time_min - outcome.steps[i - 1].time_min;
  }
  // A missing leg marks the test as failed without stopping it, so the caller goes on with 0
  // minutes.
  ADD_FAILURE() << "no leg to " << depth_m;
  return 0.0;
}

// Without a gas there is nothing to breathe on the profile, so the plan comes from the Bühlmann
// fallback, with its own warning first and the hybrid one last.
TEST(MaxCeilingSolver, NoGasesFallBackToBuhlmannAsHybridOc) {
  input::PlanInput plan = air_dive();
  plan.gases.clear();
  HybridState start = fresh();
  // A load of 40 OTU sets this state apart from a fresh one, so the comparison of end states at
  // the end shows that the start state itself is handed back.
  start.oxygen.otu = 40.0;
  const HybridPlan result = solve_hybrid_max_ceiling(plan, start, testing::frozen_clock());
  const plan::PlanOutcome& outcome = result.outcome;
  EXPECT_THAT(codes_of(outcome), ::testing::ElementsAre(WarningCode::NoGasConfigured, WarningCode::HybridFallback));
  EXPECT_THAT(outcome.warnings.back().message, ::testing::StartsWith("Hybrid OC: no gases configured."));
  ASSERT_TRUE(outcome.hybrid_output);
  EXPECT_TRUE(outcome.hybrid_output->fallback_used);
  EXPECT_EQ(outcome.hybrid_output->fallback_reason, "no gases configured");
  // The even split is also what a plan with an empty frontier reports.
  EXPECT_EQ(outcome.hybrid_output->fraction_buhlmann_controlled, 0.5);
  EXPECT_EQ(outcome.hybrid_output->fraction_thalmann_controlled, 0.5);
  EXPECT_EQ(result.end_state, start);
}

TEST(MaxCeilingSolver, AscentSettings) {
  struct Case {
    double increment_m;
    double last_stop_m;
    double min_stop_min;
    MaxCeilingAscentSettings expected;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The second row hits the lower bounds: 0.5 m becomes 1 m, -2 m becomes 0 and no wait becomes
  // 1/60 min. The third covers values that are not finite, and a wait of 0.001 min (0.06 s), which
  // is also raised to one second. The other two pass through unchanged.
  const Case cases[] = {
      {3.0, 3.0, 1.0, {3.0, 3.0, 1.0}},
      {0.5, -2.0, 0.0, {1.0, 0.0, 1.0 / 60.0}},
      {kInf, kNaN, 0.001, {3.0, 0.0, 1.0 / 60.0}},
      {6.0, 6.0, 2.5, {6.0, 6.0, 2.5}},
  };
  for (const Case& c : cases) {
    input::PlanConfig config;
    config.stop_increment_m = c.increment_m;
    config.last_stop_depth_m = c.last_stop_m;
    config.min_stop_time_min = c.min_stop_min;
    // Compares the fields exactly, so a NaN left in the last stop would fail here, as NaN equals
    // nothing.
    EXPECT_EQ(max_ceiling_ascent_settings(config), c.expected) << c.increment_m;
  }
}

// 12 m is a multiple of the 3 m increment, so the first leg goes straight to 9 m; the 40 m dive
// below, which is not, first gets a leg to its own bottom depth.
TEST(MaxCeilingSolver, ANoStopDiveRisesFromDepthToDepthOfTheList) {
  const plan::PlanOutcome outcome = solve(air_dive(12.0, 10.0)).outcome;
  ASSERT_FALSE(outcome.summary.unresolvable);
  const std::vector<RuntimeRow> ascent = ascent_rows(outcome);
  // No Stop row means that the ceiling already allowed the next depth at the first test
  // everywhere, and the summary then has no first stop depth.
  for (const RuntimeRow& row : ascent) EXPECT_EQ(row.step_type, StepType::Ascent);
  EXPECT_EQ(visited_depths(ascent), (std::vector<double>{9.0, 6.0, 3.0, 0.0}));
  EXPECT_FALSE(outcome.summary.first_stop_depth_m);
  EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
}

// The stop list is made of multiples of 3 m, and the first one not above 40 m is 42 m. The leg
// from there to 40 m is 2 m at 3 m/min, hence the 2/3 min.
TEST(MaxCeilingSolver, FortyMetresStartTheListAtFortyTwo) {
  const HybridPlan result = solve(air_dive());
  const plan::PlanOutcome& outcome = result.outcome;
  ASSERT_FALSE(outcome.summary.unresolvable);
  const std::vector<RuntimeRow> ascent = ascent_rows(outcome);
  ASSERT_FALSE(ascent.empty());
  // The first leg runs from 42 m, one increment below the bottom, up to 40 m at betweenStops.
  EXPECT_EQ(ascent.front().step_type, StepType::Ascent);
  EXPECT_EQ(ascent.front().depth_m, 40.0);
  EXPECT_NEAR(leg_minutes_to(outcome, 40.0), 2.0 / 3.0, 1e-9);
  const std::vector<double> depths = visited_depths(ascent);
  std::vector<double> expected{40.0};
  // Gives 39, 36 and so on down to 3. Whole multiples of 3 are exact in a double, so the lists can
  // be compared without a tolerance.
  for (double d = 39.0; d > 0.0; d -= 3.0) expected.push_back(d);
  expected.push_back(0.0);
  EXPECT_EQ(depths, expected);
  ASSERT_TRUE(outcome.summary.first_stop_depth_m);
  EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  // The state carried on is at the surface, with the outcome's oxygen load.
  EXPECT_EQ(result.end_state.oxygen.cns_percent, outcome.summary.cns_percent);
  EXPECT_EQ(result.end_state.oxygen.otu, outcome.summary.otu);
  EXPECT_EQ(outcome.summary.total_runtime_min, std::round(outcome.steps.back().time_min));
  // The time to surface counts from 22 min, the runtime at the end of the bottom, which is two
  // minutes more than the 20 min given for the level.
  EXPECT_EQ(outcome.summary.tts_min, std::round(outcome.steps.back().time_min - 22.0));
}

// A stop is written as one row for each wait, not as one row for the whole stop, so the length of
// a single row shows the wait step in use. Settings under one second give steps of 1/60 min.
TEST(MaxCeilingSolver, StopRowsLastOneWaitStep) {
  struct Case {
    double min_stop_min;
    double wait_min;
  };
  const Case cases[] = {{1.0, 1.0}, {0.0, 1.0 / 60.0}, {0.001, 1.0 / 60.0}, {2.0, 2.0}};
  for (const Case& c : cases) {
    input::PlanInput plan = air_dive();
    plan.config.min_stop_time_min = c.min_stop_min;
    const plan::PlanOutcome outcome = solve(plan).outcome;
    int stops = 0;
    for (std::size_t i = 1; i < outcome.steps.size(); ++i) {
      if (outcome.steps[i].step_type != StepType::Stop) continue;
      ++stops;
      EXPECT_NEAR(outcome.steps[i].time_min - outcome.steps[i - 1].time_min, c.wait_min, 1e-9) << c.min_stop_min;
    }
    // Without this check a plan without stops would pass, since the loop would have compared
    // nothing.
    EXPECT_GT(stops, 0) << c.min_stop_min;
  }
}

// The leg that starts at the last stop uses the slower rate, and so do legs that start above it.
// The leg that ends there still runs at betweenStops.
TEST(MaxCeilingSolver, TheLastStopAndASwitchDepthTakeTheLastStopRate) {
  // Oxygen at the last stops: GF low holds all the way up, and on air at 6 m it would never clear.
  input::PlanInput plan = air_dive();
  plan.config.last_stop_depth_m = 6.0;
  plan.gases.push_back(planned(100, 0, GasUseType::DecoGas, 6.0));
  const plan::PlanOutcome outcome = solve(plan).outcome;
  ASSERT_FALSE(outcome.summary.unresolvable);
  const std::vector<double> depths = visited_depths(ascent_rows(outcome));
  ASSERT_GE(depths.size(), 3u);
  EXPECT_EQ((std::vector<double>(depths.end() - 3, depths.end())), (std::vector<double>{9.0, 6.0, 0.0}));
  EXPECT_NEAR(leg_minutes_to(outcome, 6.0), 1.0, 1e-9);  // 3 m at betweenStops
  EXPECT_NEAR(leg_minutes_to(outcome, 0.0), 6.0, 1e-9);  // 6 m at lastStopToSurface

  // A switch depth between the last stop and the surface becomes a depth of its own in the list.
  // Air at 6 m now has to clear only to 4 m, a ceiling of at most 4.1 m, instead of all the way to
  // the surface.
  plan.gases.back().switch_depth_m = 4.0;
  const plan::PlanOutcome with_switch = solve(plan).outcome;
  ASSERT_FALSE(with_switch.summary.unresolvable);
  const std::vector<double> switched = visited_depths(ascent_rows(with_switch));
  ASSERT_GE(switched.size(), 4u);
  EXPECT_EQ((std::vector<double>(switched.end() - 4, switched.end())), (std::vector<double>{9.0, 6.0, 4.0, 0.0}));
  EXPECT_NEAR(leg_minutes_to(with_switch, 6.0), 1.0, 1e-9);
  EXPECT_NEAR(leg_minutes_to(with_switch, 4.0), 2.0, 1e-9);  // from the last stop: lastStopToSurface
  EXPECT_NEAR(leg_minutes_to(with_switch, 0.0), 4.0, 1e-9);
  // The rows at 4 m, the arriving leg's included, are on oxygen, while 6 m lies deeper than the
  // switch depth and stays on air.
  for (const RuntimeRow& row : ascent_rows(with_switch)) {
    if (row.depth_m == 4.0) {
      EXPECT_EQ(row.gas, "100%");
    } else if (row.depth_m == 6.0) {
      EXPECT_EQ(row.gas, "air");
    }
  }
}

// Checks two things for each policy: which model's ceiling ends up in the rows, and that the stops
// are as long as that ceiling demands and no longer.
TEST(MaxCeilingSolver, StopsFollowThePolicyCeiling) {
  struct Case {
    const char* name;
    CeilingPolicy policy;
    double buhlmann_multiplier;
    double thalmann_multiplier;
  };
  const Case cases[] = {
      {"max ceiling", CeilingPolicy::MaxCeiling, 1.0, 1.0},
      {"Bühlmann only", CeilingPolicy::BuhlmannOnly, 1.0, 1.0},
      {"Bühlmann only at 1.2", CeilingPolicy::BuhlmannOnly, 1.2, 1.0},
      {"Thalmann only", CeilingPolicy::ThalmannOnly, 1.0, 1.0},
      {"Thalmann only at 1.1", CeilingPolicy::ThalmannOnly, 1.0, 1.1},
  };
  for (const Case& c : cases) {
    input::PlanInput plan = air_dive(45.0, 25.0);
    plan.config.hybrid_config->ceiling_policy = c.policy;
    plan.config.hybrid_config->buhlmann_conservatism_multiplier = c.buhlmann_multiplier;
    plan.config.hybrid_config->thalmann_conservatism_multiplier = c.thalmann_multiplier;
    const plan::PlanOutcome outcome = solve(plan).outcome;
    ASSERT_FALSE(outcome.summary.unresolvable) << c.name;
    const std::vector<plan::HybridCeilingSample>& timeline = outcome.hybrid_output->timeline;
    ASSERT_EQ(timeline.size() + 1, outcome.steps.size()) << c.name;  // no sample for the first row

    // The row ceiling against the timeline's plain ceilings at the same row.
    for (std::size_t i = 1; i < outcome.steps.size(); ++i) {
      // The first row has no sample, so sample i - 1 belongs to row i.
      const plan::HybridCeilingSample& sample = timeline[i - 1];
      const double row = outcome.steps[i].ceiling_m;
      switch (c.policy) {
        case CeilingPolicy::BuhlmannOnly:
          if (c.buhlmann_multiplier == 1.0) {
            EXPECT_EQ(row, sample.bhl_ceiling_m) << c.name << i;
          } else {
            // Above a multiplier of 1 only a bound is checked: the row ceiling may not lie
            // shallower than the plain Bühlmann ceiling.
            EXPECT_GE(row, sample.bhl_ceiling_m) << c.name << i;
          }
          break;
        case CeilingPolicy::ThalmannOnly:
          // The Thalmann multiplier scales the ceiling itself: a plain 10 m at 1.1 gives 11 m. The
          // comparison allows for the last bits of that product.
          EXPECT_DOUBLE_EQ(row, sample.thal_ceiling_m * c.thalmann_multiplier) << c.name << i;
          break;
        default:
          // The deeper of the two ceilings governs: with 7 m and 9 m the row shows 9 m.
          EXPECT_EQ(row, std::fmax(sample.bhl_ceiling_m, sample.thal_ceiling_m)) << c.name << i;
      }
    }

    // At each stop depth the waits go on while the ceiling lies deeper than the next depth + 0.1 m.
    const std::vector<RuntimeRow> ascent = ascent_rows(outcome);
    // Keyed by depth, deepest first, with the ceilings in row order, so the last element belongs
    // to the final wait at that depth.
    std::map<double, std::vector<double>, std::greater<>> stop_ceilings;
    for (const RuntimeRow& row : ascent) {
      if (row.step_type == StepType::Stop) stop_ceilings[row.depth_m].push_back(row.ceiling_m);
    }
    ASSERT_FALSE(stop_ceilings.empty()) << c.name;
    const std::vector<double> depths = visited_depths(ascent);
    for (const auto& [depth, ceilings] : stop_ceilings) {
      // The depth was read from the same ascent rows, so it is found; the check below makes sure
      // that another depth follows before that one is read.
      const auto at = std::find(depths.begin(), depths.end(), depth);
      ASSERT_NE(at + 1, depths.end()) << c.name << depth;
      const double next = *(at + 1);
      // With a stop at 9 m and 6 m next, the last wait must end with a ceiling of at most 6.1 m.
      EXPECT_LE(ceilings.back(), next + 0.1) << c.name << depth;
      // Earlier waits must still have been too deep, or the diver was held a step too long.
      // Writing the bound as k + 1 keeps the unsigned size from being reduced; a stop of one wait
      // has nothing to check here.
      for (std::size_t k = 0; k + 1 < ceilings.size(); ++k) EXPECT_GT(ceilings[k], next + 0.1) << c.name << depth;
    }
  }
}

TEST(MaxCeilingSolver, EveryWaitChoosesTheBreathingAgain) {
  // A loop whose setpoint rises at a runtime reached in the middle of a stop: the stop's later
  // rows breathe the new setpoint at the same depth.
  input::PlanInput plan = air_dive(40.0, 20.0);
  plan.config.ccr_mode = true;
  plan.gases = {planned(21, 35, GasUseType::CcrDiluent)};
  // A switch at depth 0 is the only setpoint of the first plan, which serves to find out when a
  // long stop happens.
  plan.config.ccr_setpoints = {{.ppo2_bar = 0.7, .switch_at = input::SetpointSwitch::at_depth(0.0)}};
  const plan::PlanOutcome before = solve(plan).outcome;
  ASSERT_FALSE(before.summary.unresolvable);
  // Looks for three stop rows in a row at one depth and puts the switch half a minute before the
  // end of the second. With rows ending at 30, 31 and 32 min the switch falls at 30.5: the second
  // wait began before it, the third begins after it.
  double switch_min = 0.0;
  for (std::size_t i = 2; i < before.steps.size() && switch_min == 0.0; ++i) {
    const RuntimeRow& row = before.steps[i];
    if (row.step_type == StepType::Stop && before.steps[i - 1].step_type == StepType::Stop &&
        before.steps[i - 2].step_type == StepType::Stop && row.depth_m == before.steps[i - 2].depth_m) {
      switch_min = before.steps[i - 1].time_min - 0.5;
    }
  }
  ASSERT_GT(switch_min, 0.0);
  // Up to the switch both plans breathe the same, so the stop found in the first plan comes at the
  // same runtime in this one.
  plan.config.ccr_setpoints.push_back({.ppo2_bar = 1.3, .switch_at = input::SetpointSwitch::at_time(switch_min)});
  const plan::PlanOutcome after = solve(plan).outcome;
  bool changed_mid_stop = false;
  for (std::size_t i = 1; i < after.steps.size(); ++i) {
    const RuntimeRow& row = after.steps[i];
    const RuntimeRow& previous = after.steps[i - 1];
    // Both rows must be stops at one depth, so a change of ppo2 caused by a change of depth is not
    // counted.
    if (row.step_type == StepType::Stop && previous.step_type == StepType::Stop && row.depth_m == previous.depth_m &&
        row.ppo2 != previous.ppo2) {
      changed_mid_stop = true;
      // The wait that changed began at the previous row's time, after the switch; the one before it
      // began before the switch.
      EXPECT_GE(previous.time_min, switch_min);
      EXPECT_LT(previous.time_min - 1.0, switch_min);
      EXPECT_DOUBLE_EQ(*row.ppo2, 1.3);
    }
    EXPECT_EQ(row.mode, core::CircuitMode::CC);
  }
  // The checks in the loop run only at a change, so the test must also show that one took place.
  EXPECT_TRUE(changed_mid_stop);
}

// The first plan leaves the policy at the config's default, which this comparison takes for
// MaxCeiling. Equal rows mean that the schedule does not depend on which of the two policies is
// chosen.
TEST(MaxCeilingSolver, WeightedRiskIsMaxCeiling) {
  input::PlanInput plan = air_dive();
  const plan::PlanOutcome max_ceiling = solve(plan).outcome;
  plan.config.hybrid_config->ceiling_policy = CeilingPolicy::WeightedRisk;
  EXPECT_EQ(solve(plan).outcome.steps, max_ceiling.steps);
}

// The search result goes into the risks, the labels and the statistics, while the rows come from
// the ceiling-driven ascent. A runtime that differs from that of the reported row shows the two
// are separate.
TEST(MaxCeilingSolver, TheFrontierOnlyFillsTheReport) {
  const plan::PlanOutcome outcome = solve(trimix_dive()).outcome;
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_TRUE(outcome.hybrid_output);
  const plan::HybridOutput& output = *outcome.hybrid_output;
  // Two rows, Fast and Conservative: no Balanced row, so the first is reported.
  ASSERT_EQ(output.frontier.size(), 2u);
  EXPECT_EQ(output.frontier[0].label, plan::FrontierLabel::Fast);
  EXPECT_EQ(output.selected_label, plan::FrontierLabel::Fast);
  EXPECT_EQ(output.buhlmann_final_risk, output.frontier[0].buhlmann_risk);
  EXPECT_EQ(output.thalmann_final_risk, output.frontier[0].thalmann_risk);
  EXPECT_EQ(output.hybrid_final_risk, output.frontier[0].hybrid_risk);
  EXPECT_EQ(output.max_model_disagreement_m, output.frontier[0].max_model_disagreement_m);
  EXPECT_FALSE(output.fallback_used);
  EXPECT_FALSE(output.fallback_reason);
  EXPECT_EQ(output.solver_stats.frontier_runs, 2u);
  // The schedule is the solver's own, not the selected row's.
  EXPECT_NE(outcome.summary.total_runtime_min, std::round(output.frontier[0].total_runtime_s / 60.0));
  // A disagreement above 6 m raises nothing here: only the oxygen checks speak.
  EXPECT_GT(output.max_model_disagreement_m, 6.0);
  // The expected list is built from the outcome's own CNS and OTU, so it holds whichever oxygen
  // warnings the dive raises, and equality rules out any other warning.
  std::vector<plan::PlanWarning> oxygen;
  core::check_oxygen_exposure(outcome.summary.cns_percent, outcome.summary.otu, oxygen);
  EXPECT_EQ(outcome.warnings, oxygen);
}

// Compares addresses, because the function returns one of the rows passed in and the copied rows
// would be hard to tell apart by value.
TEST(MaxCeilingSolver, AFrontierWithoutABalancedRowSelectsItsFirst) {
  std::vector<plan::FrontierCandidate> rows(2);
  rows[0].label = plan::FrontierLabel::Fast;
  rows[0].total_runtime_s = 100.0;
  rows[1].label = plan::FrontierLabel::Conservative;
  EXPECT_EQ(&selected_frontier_row(rows), &rows[0]);
  // Growing the vector may move its rows, so the addresses are taken again afterwards. Balanced is
  // put last to show that the label decides before the position does.
  rows.push_back(rows[1]);
  rows[2].label = plan::FrontierLabel::Balanced;
  EXPECT_EQ(&selected_frontier_row(rows), &rows[2]);
}

TEST(MaxCeilingSolver, AnEmptyFrontierKeepsTheDefaultsAndACompleteRuntime) {
  input::PlanInput plan = trimix_dive();
  // A dwell step of 0 s leaves the search without a single row, yet the plan still succeeds
  // because the schedule does not need one.
  plan.config.hybrid_config->frontier_config->dwell_step_s = 0;
  const plan::PlanOutcome outcome = solve(plan).outcome;
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_TRUE(outcome.hybrid_output);
  const plan::HybridOutput& output = *outcome.hybrid_output;
  EXPECT_TRUE(output.frontier.empty());
  EXPECT_EQ(output.selected_label, plan::FrontierLabel::Balanced);
  EXPECT_EQ(output.buhlmann_final_risk, 0.0);
  EXPECT_EQ(output.thalmann_final_risk, 0.0);
  EXPECT_EQ(output.hybrid_final_risk, 0.0);
  EXPECT_EQ(output.max_model_disagreement_m, 0.0);
  EXPECT_EQ(output.mean_model_disagreement_m, 0.0);
  EXPECT_EQ(output.fraction_buhlmann_controlled, 0.5);
  EXPECT_EQ(output.fraction_thalmann_controlled, 0.5);
  EXPECT_FALSE(output.fallback_used);
  EXPECT_FALSE(output.fallback_reason);
  EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  EXPECT_TRUE(outcome.summary.first_stop_depth_m);
  EXPECT_EQ(outcome.steps, solve(trimix_dive()).outcome.steps);  // the schedule is the solver's own
}

TEST(MaxCeilingSolver, ACeilingThatNeverClearsEndsWithinTheWaitBudget) {
  // At 12000 m the model surface stays at 0.3 bar while the real one is 0.226 bar: no ceiling
  // falls below about 0.74 m, so the last stop never clears the surface.
  input::PlanInput plan = air_dive(20.0, 20.0);
  plan.config.altitude_m = 12000.0;
  const double surface_bar = core::surface_pressure_at_altitude(12000.0);
  // The start state uses the same surface pressure as the plan's altitude, otherwise the dive
  // would begin with tissues from sea level.
  const HybridState start = fresh(surface_bar);
  const HybridPlan result = solve_hybrid_max_ceiling(plan, start, testing::frozen_clock());
  const plan::PlanOutcome& outcome = result.outcome;
  EXPECT_TRUE(outcome.steps.empty());
  EXPECT_EQ(outcome.summary.total_runtime_min, 0.0);
  EXPECT_FALSE(outcome.hybrid_output);
  ASSERT_TRUE(outcome.summary.unresolvable);
  EXPECT_EQ(outcome.summary.unresolvable->reason, plan::UnresolvableKind::DecoNeverClears);
  // From 3 m the next depth is the surface, so the ceiling would have to come down to 0.1 m, which
  // it cannot do with a floor of about 0.74 m.
  EXPECT_EQ(outcome.summary.unresolvable->depth_m, 3.0);
  EXPECT_THAT(outcome.summary.unresolvable->detail, ::testing::StartsWith("Decompression never clears at 3 m"));
  EXPECT_THAT(codes_of(outcome), ::testing::ElementsAre(WarningCode::DecompressionDoesNotClear));
  // The state is where the waiting stopped: 50000 waits of one minute at the last stop.
  HybridSetup setup = hybrid_setup(plan);
  // Repeats the solver's first two stages by hand, to get the state at the end of the bottom and
  // the details of the ascent, which the outcome does not carry.
  HybridProfile profile = fly_profile(plan, setup, start);
  EXPECT_NE(result.end_state, profile.state);
  // The ascent advances its state in place, so it works on a copy and the state of the profile
  // stays as it was.
  HybridState state = profile.state;
  const CeilingAscent ascent = fly_ceiling_ascent(plan, setup, profile, state);
  EXPECT_FALSE(ascent.cleared);
  EXPECT_EQ(ascent.waits, planner::kAscentPassLimit);
  EXPECT_EQ(state, result.end_state);
  // The waits last one minute each, so their number is also their time in minutes. The legs only
  // add to it, and the minute taken off leaves room for rounding in the long sum.
  EXPECT_GT(ascent.runtime_min, profile.runtime_min + planner::kAscentPassLimit - 1.0);
}

}  // namespace
}  // namespace benthorix::engine::hybrid
