/*
 * Checks that a gradient-factor trial matches an ordinary Bühlmann plan of the same dive and takes
 * nothing from a series but its start state. Both tests use one decompression dive whose own
 * algorithm and gradient factors differ from those tried, so a trial that kept the dive's settings
 * would be noticed.
 */
#include "engine/hybrid/gf_trial.hpp"

#include <gtest/gtest.h>

#include "engine/core/water.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/planner/plan_with_model.hpp"

namespace benthorix::engine::hybrid {
namespace {

using input::DecoAlgorithm;
using input::GasUseType;
using planner::buhlmann::Zhl16c;

input::PlannedGas gas(double o2_percent, GasUseType use) {
  input::PlannedGas g;
  g.o2_percent = o2_percent;
  g.use_type = use;
  return g;
}

// A 45 m air decompression dive set to the gradient-factor solver, with a safety stop configured.
input::PlanInput solver_dive() {
  input::PlanInput input;
  input.config.algorithm = DecoAlgorithm::ThalmannGfSolver;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.85;
  input.config.safety_stop = input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 3.0};
  input.gases = {gas(21.0, GasUseType::BottomGas), gas(50.0, GasUseType::DecoGas)};
  input.gases[1].switch_depth_m = 21.0;
  input.levels = {{.depth_m = 45.0, .bottom_time_min = 25.0}};
  return input;
}

planner::buhlmann::BuhlmannState fresh_state() {
  return planner::initial_model_state(Zhl16c{}, core::kSeaLevelPressureBar);
}

TEST(PlanBuhlmannAtGf, IsTheDiveAlonePlannedWithBuhlmannAtThePair) {
  const input::PlanInput input = solver_dive();
  const plan::PlanOutcome trial = plan_buhlmann_at_gf(input, 0.45, 0.7, fresh_state());
  input::PlanInput buhlmann = input;
  buhlmann.config.algorithm = DecoAlgorithm::Buhlmann;
  buhlmann.config.gf_low = 0.45;
  buhlmann.config.gf_high = 0.7;
  const plan::PlanOutcome plain = planner::plan_with_model(Zhl16c{}, buhlmann).outcome;
  // Two unresolvable outcomes could also compare equal, so the dive must first be shown to have a
  // plan.
  ASSERT_FALSE(trial.summary.unresolvable);
  EXPECT_EQ(trial, plain);
  // The dive's own pair must give other stops; if it did not, the equality above could not tell
  // whether the gf arguments were used.
  EXPECT_NE(trial.steps, plan_buhlmann_at_gf(input, 0.3, 0.85, fresh_state()).steps);
}

TEST(PlanBuhlmannAtGf, LeavesOutTheSeriesAndStartsFromTheGivenState) {
  const input::PlanInput alone = solver_dive();
  input::PlanInput in_series = alone;
  input::PrecedingDive earlier;
  earlier.start_offset_min = 0.0;
  earlier.levels = {{.depth_m = 40.0, .bottom_time_min = 30.0}};
  earlier.gases = {gas(21.0, GasUseType::BottomGas)};
  // Preceding dive, start offset and override are all set, so a leak of one of them into the trial
  // can alter the dump compared below.
  in_series.preceding_dives = {earlier};
  in_series.start_offset_min = 150.0;
  in_series.surface_interval_override_min = 60.0;

  const auto start = fresh_state();
  const auto dump = [](const plan::PlanOutcome& outcome) { return plan::write_plan_outcome(outcome).dump(); };
  EXPECT_EQ(dump(plan_buhlmann_at_gf(in_series, 0.4, 0.8, start)), dump(plan_buhlmann_at_gf(alone, 0.4, 0.8, start)));

  // A loaded start state is what carries the series into a trial.
  const auto replay = planner::replay_series(Zhl16c{}, in_series, core::kSeaLevelPressureBar);
  // The input here has no preceding dives, so a longer time to surface can come only from the gas
  // left in the replayed start state.
  const plan::PlanOutcome loaded = plan_buhlmann_at_gf(alone, 0.4, 0.8, replay.start_state);
  EXPECT_GT(loaded.summary.tts_min, plan_buhlmann_at_gf(alone, 0.4, 0.8, start).summary.tts_min);
  EXPECT_FALSE(loaded.series);
}

}  // namespace
}  // namespace benthorix::engine::hybrid
