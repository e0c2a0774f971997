/*
 * Runs the solver end to end on a 45 m air dive and its variations, and checks both what it
 * returns and which trials it asks for. TrialCounter wraps the run's evaluator through the hook,
 * records each pair and forwards it to the real one, while replaced reference planners feed in
 * ceilings or failures that the dive itself would not give. The expected final plan is built apart
 * from the solver by buhlmann_at at the reported pair, and compared whole once the solver's own
 * output is removed.
 */
#include "engine/plan/gf_solver_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/hybrid/ceiling_trace.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_validation.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/planner/plan_with_model.hpp"
#include "engine/thalmann/thalmann_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::GasUseType;
using input::ThalmannVariant;
using planner::buhlmann::Zhl16c;

input::PlannedGas gas(double o2_percent, GasUseType use, double he_percent = 0.0) {
  input::PlannedGas g;
  g.o2_percent = o2_percent;
  g.he_percent = he_percent;
  g.use_type = use;
  g.tank_size_l = 12.0;
  g.working_pressure_bar = 232.0;
  return g;
}

// The 45 m / 25 min air dive of the benchmark plans, set to the solver with VVal-79.
input::PlanInput air_45m_25min() {
  input::PlanInput input;
  input.config.algorithm = DecoAlgorithm::ThalmannGfSolver;
  input.config.thalmann_variant = ThalmannVariant::VVal79;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.85;
  input.gases = {gas(21.0, GasUseType::BottomGas)};
  input.levels = {{.depth_m = 45.0, .bottom_time_min = 25.0}};
  return input;
}

// Shallow and short enough for the Thalmann plan to have no first stop, which sends the run down
// the path with the configured factors.
input::PlanInput no_stop_dive() {
  input::PlanInput input = air_45m_25min();
  input.levels = {{.depth_m = 12.0, .bottom_time_min = 20.0}};
  return input;
}

// It starts at 0 min and sets no configuration of its own, so the run has to supply one from the
// planned dive.
input::PrecedingDive earlier_dive() {
  input::PrecedingDive dive;
  dive.start_offset_min = 0.0;
  dive.levels = {{.depth_m = 35.0, .bottom_time_min = 25.0}};
  dive.gases = {gas(21.0, GasUseType::BottomGas)};
  return dive;
}

// Counts what the run asks of its trials and keeps the real evaluator for later checks.
struct TrialCounter {
  int first_stop_trials = 0;
  std::vector<GfPair> first_stop_pairs;
  std::vector<GfPair> scored;
  // Filled when the hook is called. It shares ownership of copies of the input and rows, so it can
  // score further pairs after the run without adding to the records.
  GfTrialEvaluator real;
  // The functions capture this, so the counter must outlive the run and stay where it is.
  GfEvaluatorHook hook() {
    return [this](GfTrialEvaluator given) {
      real = given;
      return GfTrialEvaluator{
          .first_stop_m =
              [this](double lo, double hi) {
                ++first_stop_trials;
                first_stop_pairs.push_back({lo, hi});
                return real.first_stop_m(lo, hi);
              },
          .score =
              [this](double lo, double hi) {
                scored.push_back({lo, hi});
                return real.score(lo, hi);
              },
      };
    };
  }
};

GfReferencePlanner counting_reference(int& calls) {
  return [&calls](const input::PlanInput& input) {
    ++calls;
    return thalmann::plan_thalmann(input);
  };
}

// What every path fills from the final plan and the reference alike.
void expect_trace_figures(const PlanOutcome& outcome, const PlanOutcome& reference) {
  // A failed assertion leaves this helper alone, and the calling test goes on.
  ASSERT_TRUE(outcome.gf_solver_output);
  const GfSolverOutput& output = *outcome.gf_solver_output;
  EXPECT_EQ(output.thalmann_steps, reference.steps);
  EXPECT_EQ(output.thalmann_summary, reference.summary);
  EXPECT_EQ(output.timeline, hybrid::ceiling_trace(outcome.steps, reference.steps));
  // One sample for each row of the final plan, whatever the number of reference rows.
  ASSERT_EQ(output.timeline.size(), outcome.steps.size());
  double sum = 0.0;
  double largest = 0.0;
  for (const CeilingTraceSample& sample : output.timeline) {
    sum += sample.divergence_m;
    largest = std::fmax(largest, sample.divergence_m);
  }
  EXPECT_DOUBLE_EQ(output.mean_divergence_m, output.timeline.empty() ? 0.0 : sum / output.timeline.size());
  EXPECT_EQ(output.max_divergence_m, largest);
  EXPECT_EQ(output.search_fitness, hybrid::rms_ceiling_divergence(output.timeline));
  EXPECT_EQ(output.tts_difference_min, outcome.summary.tts_min - reference.summary.tts_min);
}

// The final plan: the whole input planned with ZHL-16C at the pair.
PlanOutcome buhlmann_at(input::PlanInput input, double gf_low, double gf_high) {
  // The input is taken by value, so the caller's algorithm and factors stay as they were.
  input.config.algorithm = DecoAlgorithm::Buhlmann;
  input.config.gf_low = gf_low;
  input.config.gf_high = gf_high;
  return planner::plan_with_model(Zhl16c{}, input).outcome;
}

// A plan from buhlmann_at has no solver output, so it has to go before two outcomes can be
// compared whole.
PlanOutcome without_solver_output(PlanOutcome outcome) {
  outcome.gf_solver_output.reset();
  return outcome;
}

TEST(RunGfSolver, FitsTheAirDiveAndLeavesNoBetterMoveAroundThePair) {
  const input::PlanInput input = air_45m_25min();
  TrialCounter counter;
  int references = 0;
  const PlanOutcome outcome = run_gf_solver(input, counting_reference(references), counter.hook());
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_TRUE(outcome.gf_solver_output);
  const GfSolverOutput& output = *outcome.gf_solver_output;
  EXPECT_EQ(references, 1);
  EXPECT_GE(counter.first_stop_trials, 1);
  EXPECT_LE(counter.first_stop_trials, 6);
  ASSERT_FALSE(counter.scored.empty());
  EXPECT_LE(counter.scored.size(), kSearchEvaluationLimit);
  // The high factor is held at the clamped fit while the low one is being settled.
  for (const GfPair& pair : counter.first_stop_pairs) EXPECT_EQ(pair.gf_high, clamp_search_gf(output.raw_gf_high));
  // The search starts from the low factor of the last first-stop trial, not from one computed
  // after it.
  EXPECT_EQ(counter.scored.front(), (GfPair{counter.first_stop_pairs.back().gf_low, clamp_search_gf(output.raw_gf_high)}));

  EXPECT_GE(output.fitted_gf_low, 0.01);
  EXPECT_LE(output.fitted_gf_low, 1.0);
  EXPECT_GE(output.fitted_gf_high, 0.01);
  EXPECT_LE(output.fitted_gf_high, 1.0);
  EXPECT_GT(output.samples_used, 0u);
  EXPECT_GT(output.rmse_gf_error, 0.0);
  EXPECT_EQ(output.thalmann_variant, ThalmannVariant::VVal79);
  expect_trace_figures(outcome, thalmann::plan_thalmann(input));
  EXPECT_EQ(without_solver_output(outcome), buhlmann_at(input, output.fitted_gf_low, output.fitted_gf_high));

  // A search cut off by the limit may still have had a better neighbour, so the check is made just
  // for one that ended on its step size.
  if (counter.scored.size() < kSearchEvaluationLimit) {
    const double best = counter.real.score(output.fitted_gf_low, output.fitted_gf_high);
    // This is 0.02 halved four times; a sweep at this step without a gain above 1e-9 is what ends
    // the search.
    constexpr double step = 0.00125;
    const std::array<std::array<double, 2>, 6> moves{{{step, 0}, {-step, 0}, {0, step}, {0, -step}, {step, step},
                                                       {-step, -step}}};
    for (const auto& move : moves) {
      // Near a bound a move may clamp back onto the pair itself, which then scores the same as
      // best and passes.
      const double lo = clamp_search_gf(output.fitted_gf_low + move[0]);
      const double hi = clamp_search_gf(output.fitted_gf_high + move[1]);
      EXPECT_GE(counter.real.score(lo, hi), best - 1e-9) << lo << " " << hi;
    }
  }
}

TEST(RunGfSolver, ATrialWithoutStopsEndsTheFirstStopTrialsAtOnce) {
  TrialCounter counter;
  const PlanOutcome outcome = run_gf_solver(air_45m_25min(), thalmann::plan_thalmann, [&](GfTrialEvaluator real) {
    // The counter's wrapper still records the scores; its first-stop function is replaced so that
    // each trial reports no stop.
    GfTrialEvaluator steered = counter.hook()(std::move(real));
    steered.first_stop_m = [&](double lo, double hi) {
      ++counter.first_stop_trials;
      counter.first_stop_pairs.push_back({lo, hi});
      // At or under 0.1 m the loop breaks before it works out a new pressure, keeping the low
      // factor it has just tried.
      return 0.0;
    };
    return steered;
  });
  ASSERT_TRUE(outcome.gf_solver_output);
  EXPECT_EQ(counter.first_stop_trials, 1);
  // At the reference's first stop the line gives GF low itself.
  const GfPair start{clamp_search_gf(outcome.gf_solver_output->raw_gf_low),
                     clamp_search_gf(outcome.gf_solver_output->raw_gf_high)};
  EXPECT_EQ(counter.first_stop_pairs.front(), start);
  EXPECT_EQ(counter.scored.front(), start);
}

TEST(RunGfSolver, AFittedHighAboveOneIsClampedBeforeAnyTrial) {
  // A reference that clears to 0.1 m as soon as it leaves the bottom asks for factors above 1
  // near the surface.
  const auto shallow_reference = [](const input::PlanInput& input) {
    PlanOutcome reference = thalmann::plan_thalmann(input);
    for (core::RuntimeRow& row : reference.steps) {
      if (row.step_type == core::StepType::Stop || row.step_type == core::StepType::Ascent) {
        row.ceiling_m = std::fmin(row.ceiling_m, 0.1);
      }
    }
    return reference;
  };
  TrialCounter counter;
  const PlanOutcome outcome = run_gf_solver(air_45m_25min(), shallow_reference, counter.hook());
  ASSERT_TRUE(outcome.gf_solver_output);
  const GfSolverOutput& output = *outcome.gf_solver_output;
  // The raw factor is reported unclamped, and this shows that the clamp checked below had
  // something to do.
  EXPECT_GT(output.raw_gf_high, 1.0);
  ASSERT_FALSE(counter.first_stop_pairs.empty());
  EXPECT_EQ(counter.first_stop_pairs.front().gf_high, 1.0);
  for (const GfPair& pair : counter.scored) EXPECT_LE(pair.gf_high, 1.0);
  EXPECT_LE(output.fitted_gf_high, 1.0);
}

TEST(RunGfSolver, ManualFactorsSkipTheFitButNotTheTrace) {
  struct Case {
    double gf_low;
    double gf_high;
    double fitted_low;
    double fitted_high;
  };
  // Each factor is clamped by itself: 0.5 over 0.3 keeps its order, 0.0 and 1.5 go to the bounds,
  // and NaN becomes 1.
  const Case cases[] = {
      {0.3, 0.8, 0.3, 0.8},
      {0.5, 0.3, 0.5, 0.3},
      {0.0, 1.5, 0.01, 1.0},
      {std::numeric_limits<double>::quiet_NaN(), 0.9, 1.0, 0.9},
  };
  for (const Case& c : cases) {
    input::PlanInput input = air_45m_25min();
    input.config.gf_solver_manual = true;
    input.config.gf_low = c.gf_low;
    input.config.gf_high = c.gf_high;
    TrialCounter counter;
    const PlanOutcome outcome = run_gf_solver(input, thalmann::plan_thalmann, counter.hook());
    ASSERT_TRUE(outcome.gf_solver_output) << c.gf_low;
    const GfSolverOutput& output = *outcome.gf_solver_output;
    EXPECT_EQ(output.fitted_gf_low, c.fitted_low);
    EXPECT_EQ(output.fitted_gf_high, c.fitted_high);
    // Manual raw factors are the clamped ones, unlike those of a reference without stops, which
    // stay as configured.
    EXPECT_EQ(output.raw_gf_low, c.fitted_low);
    EXPECT_EQ(output.raw_gf_high, c.fitted_high);
    EXPECT_EQ(output.rmse_gf_error, 0.0);
    EXPECT_EQ(output.samples_used, 0u);
    EXPECT_EQ(output.samples_discarded, 0u);
    EXPECT_EQ(counter.first_stop_trials + counter.scored.size(), 0u);
    EXPECT_FALSE(output.timeline.empty());
    // No search ran, yet the figure is there, because it is taken from the final plan's trace.
    EXPECT_GT(output.search_fitness, 0.0);
    expect_trace_figures(outcome, thalmann::plan_thalmann(input));
    EXPECT_EQ(without_solver_output(outcome), buhlmann_at(input, c.fitted_low, c.fitted_high));
  }
}

TEST(RunGfSolver, ManualLowAboveHighPassesValidationAndPlansAtThatPair) {
  input::PlanInput input = air_45m_25min();
  input.config.gf_solver_manual = true;
  input.config.gf_low = 0.5;
  input.config.gf_high = 0.3;
  // validate_plan_input gives a value when it objects: low above high is accepted with manual
  // factors and refused once they are to be fitted.
  EXPECT_FALSE(validate_plan_input(input));
  const PlanOutcome outcome = run_plan(input);
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_TRUE(outcome.gf_solver_output);
  EXPECT_EQ(outcome.gf_solver_output->fitted_gf_low, 0.5);
  EXPECT_EQ(outcome.gf_solver_output->fitted_gf_high, 0.3);
  input.config.gf_solver_manual = false;
  EXPECT_TRUE(validate_plan_input(input));
}

TEST(RunGfSolver, AReferenceWithoutStopsGivesTheConfiguredFactors) {
  struct Case {
    double gf_low;
    double gf_high;
    double fitted_low;
    double fitted_high;
  };
  // Here the range is that of sanitize_gradient_factor: 0.0 and −1.0 rise to the smallest normal
  // double, 2.5 falls to 2.0, infinity becomes 1.0, and 1.2 passes unchanged although the search
  // would stop at 1.
  const Case cases[] = {
      {0.3, 0.85, 0.3, 0.85},
      {0.0, 2.5, std::numeric_limits<double>::min(), 2.0},
      {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::min(), 1.0},
      {1.2, 1.7, 1.2, 1.7},
  };
  for (const Case& c : cases) {
    input::PlanInput input = no_stop_dive();
    input.config.gf_low = c.gf_low;
    input.config.gf_high = c.gf_high;
    TrialCounter counter;
    const PlanOutcome outcome = run_gf_solver(input, thalmann::plan_thalmann, counter.hook());
    ASSERT_TRUE(outcome.gf_solver_output) << c.gf_low;
    const GfSolverOutput& output = *outcome.gf_solver_output;
    EXPECT_EQ(output.fitted_gf_low, c.fitted_low) << c.gf_low;
    EXPECT_EQ(output.fitted_gf_high, c.fitted_high) << c.gf_low;
    // The raw pair is the configuration untouched, infinity included. A NaN case could not be
    // checked this way, since NaN never equals itself.
    EXPECT_EQ(output.raw_gf_low, c.gf_low) << c.gf_low;
    EXPECT_EQ(output.raw_gf_high, c.gf_high) << c.gf_low;
    EXPECT_EQ(output.rmse_gf_error, 0.0);
    EXPECT_EQ(output.samples_used, 0u);
    EXPECT_EQ(output.samples_discarded, 0u);
    EXPECT_EQ(counter.first_stop_trials + counter.scored.size(), 0u);
    // This is the condition that leads to the configured factors: the absent depth is read as 0,
    // under the 0.1 m threshold.
    EXPECT_FALSE(output.thalmann_summary.first_stop_depth_m);
    expect_trace_figures(outcome, thalmann::plan_thalmann(input));
  }
}

TEST(RunGfSolver, AReferenceThatNeverClearsGivesTheConfiguredFactorsAndKeepsItsReason) {
  const UnresolvableReason never_clears{.reason = UnresolvableKind::DecoNeverClears,
                                        .detail = "Decompression never clears at 21 m.",
                                        .depth_m = 21.0};
  // This reference ignores its input and returns no rows, with a warning added so that a leak into
  // the final plan would show.
  const auto reference = [&](const input::PlanInput&) {
    PlanOutcome outcome = outcome_without_schedule(never_clears);
    outcome.warnings.push_back(report_issue(issue::VpmNotImplemented{}, PrimaryScope{}));
    return outcome;
  };
  TrialCounter counter;
  const PlanOutcome outcome = run_gf_solver(air_45m_25min(), reference, counter.hook());
  ASSERT_FALSE(outcome.summary.unresolvable);
  EXPECT_FALSE(outcome.steps.empty());
  ASSERT_TRUE(outcome.gf_solver_output);
  const GfSolverOutput& output = *outcome.gf_solver_output;
  EXPECT_EQ(output.fitted_gf_low, 0.3);
  EXPECT_EQ(output.fitted_gf_high, 0.85);
  EXPECT_EQ(output.samples_used, 0u);
  EXPECT_TRUE(output.thalmann_steps.empty());
  EXPECT_EQ(output.thalmann_summary.unresolvable, never_clears);
  EXPECT_EQ(counter.first_stop_trials + counter.scored.size(), 0u);
  // The reference's warnings are not the plan's.
  EXPECT_EQ(outcome.warnings, buhlmann_at(air_45m_25min(), 0.3, 0.85).warnings);
  for (const PlanWarning& warning : outcome.warnings) EXPECT_NE(warning.code, WarningCode::VpmNotImplemented);
}

TEST(RunGfSolver, TheSeriesIsReplayedWithTheConfiguredFactors) {
  input::PlanInput input = air_45m_25min();
  input.preceding_dives = {earlier_dive()};
  // The planned dive starts 120 min after the start of the earlier one, soon enough for gas left
  // in the tissues to change its trials.
  input.start_offset_min = 120.0;
  TrialCounter counter;
  int references = 0;
  const PlanOutcome outcome = run_gf_solver(input, counting_reference(references), counter.hook());
  ASSERT_TRUE(outcome.gf_solver_output);
  const GfSolverOutput& output = *outcome.gf_solver_output;
  EXPECT_EQ(references, 1);

  // The earlier dive keeps the configured factors; only the planned dive uses the fitted ones.
  const PlanOutcome plain = buhlmann_at(input, 0.3, 0.85);
  ASSERT_TRUE(outcome.series && plain.series);
  ASSERT_EQ(outcome.series->legs.size(), 2u);
  // Matching legs show that the earlier dive was planned at 0.3 and 0.85, not at the fitted pair.
  EXPECT_EQ(outcome.series->legs[0], plain.series->legs[0]);
  input::PlanInput earlier_configured = input;
  // Pins the configured factors to the earlier dive, since buhlmann_at overwrites those of the
  // input as a whole.
  earlier_configured.preceding_dives[0].config = input.config;
  EXPECT_EQ(without_solver_output(outcome),
            buhlmann_at(earlier_configured, output.fitted_gf_low, output.fitted_gf_high));
  EXPECT_NE(outcome.series->legs[1], plain.series->legs[1]);

  // The reference is the Thalmann series, and the trials start where the replay leaves the tissues.
  expect_trace_figures(outcome, thalmann::plan_thalmann(input));
  const auto replay = planner::replay_series(Zhl16c{}, input, core::kSeaLevelPressureBar);
  const GfTrialEvaluator from_replay = gf_trial_evaluator(input, replay.start_state, output.thalmann_steps);
  ASSERT_FALSE(counter.scored.empty());
  // The pair is arbitrary; equal scores at 0.42 and 0.77 show that the run's trials start from the
  // replayed tissues.
  EXPECT_EQ(counter.real.score(0.42, 0.77), from_replay.score(0.42, 0.77));
  input::PlanInput alone = input;
  alone.preceding_dives.clear();
  const GfTrialEvaluator fresh =
      gf_trial_evaluator(alone, planner::initial_model_state(Zhl16c{}, core::kSeaLevelPressureBar),
                         output.thalmann_steps);
  // The same pair from tissues without the earlier dive must score differently, or the equality
  // above would say nothing about the start state.
  EXPECT_NE(counter.real.score(0.42, 0.77), fresh.score(0.42, 0.77));
}

}  // namespace
}  // namespace benthorix::engine::plan
