/*
 * Runs the frontier planner from end to end on small dives and checks the rows, summary, hybrid
 * figures, warnings and end state. Two steps are also tested alone: the ascent rebuilt from a
 * handmade row, and the disagreement warning. Solves use a frozen clock, so the time budget cannot
 * cut a search short and the results do not depend on the machine's speed. One solved trimix dive
 * is shared by a fixture whose tests just read it, while the other tests build their own plans and
 * bend one setting at a time.
 */
#include "engine/hybrid/frontier_solver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/hybrid/frontier_test_support.hpp"
#include "engine/hybrid/hybrid_profile.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/hybrid/hybrid_test_support.hpp"

namespace benthorix::engine::hybrid {
namespace {

using core::StepType;
using input::GasUseType;
using plan::WarningCode;

using testing::planned;

// Reference dive (b): 60 m for 20 min on 18/45, 50 % from 21 m, oxygen from 6 m, GF 30/80.
input::PlanInput trimix_dive() {
  input::PlanInput plan;
  plan.config.algorithm = input::DecoAlgorithm::HybridFrontier;
  plan.config.gf_low = 0.3;
  plan.config.gf_high = 0.8;
  plan.levels = {input::DiveLevel{.depth_m = 60.0, .bottom_time_min = 20.0}};
  plan.gases = {planned(18, 45, GasUseType::BottomGas), planned(50, 0, GasUseType::DecoGas, 21.0),
                planned(100, 0, GasUseType::DecoGas, 6.0)};
  return plan;
}

// Keeps the algorithm and gradient factors of the trimix dive and replaces its levels and gases.
// With a bottom gas alone there is nothing to switch to on the way up.
input::PlanInput air_dive(double depth_m, double minutes) {
  input::PlanInput plan = trimix_dive();
  plan.levels = {input::DiveLevel{.depth_m = depth_m, .bottom_time_min = minutes}};
  plan.gases = {planned(21, 0, GasUseType::BottomGas)};
  return plan;
}

// Builds a new state on each call, so a test may change its own; 1.01325 bar is the standard
// atmosphere at sea level.
HybridState fresh() { return fresh_hybrid_state(input::ThalmannVariant::VVal79, 1.01325); }

HybridPlan solve(const input::PlanInput& plan) { return solve_hybrid_frontier(plan, fresh(), testing::frozen_clock()); }

// Keeps the order of the warnings, so that a test can check which one comes first as well as which
// are present.
std::vector<WarningCode> codes_of(const plan::PlanOutcome& outcome) {
  std::vector<WarningCode> codes;
  for (const auto& warning : outcome.warnings) codes.push_back(warning.code);
  return codes;
}

TEST(FrontierSolver, NoGasesFallBackToBuhlmannFromTheStartState) {
  input::PlanInput plan = trimix_dive();
  plan.gases.clear();
  HybridState start = fresh();
  // An oxygen load makes this state differ from a fresh one, so the comparison at the end would
  // catch a planner that returned a new state in place of the given one.
  start.oxygen.cns_percent = 12.0;
  const HybridPlan result = solve_hybrid_frontier(plan, start, testing::frozen_clock());
  const plan::PlanOutcome& outcome = result.outcome;
  // The Bühlmann plan's own warning comes first and the fallback's is added behind it.
  EXPECT_THAT(codes_of(outcome), ::testing::ElementsAre(WarningCode::NoGasConfigured, WarningCode::HybridFallback));
  EXPECT_EQ(outcome.warnings.back().message, "Hybrid Frontier: no gases configured. Bühlmann ZHL-16C fallback used.");
  ASSERT_TRUE(outcome.summary.unresolvable);
  EXPECT_EQ(outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoBreathableGas);
  ASSERT_TRUE(outcome.hybrid_output);
  const plan::HybridOutput& output = *outcome.hybrid_output;
  EXPECT_TRUE(output.fallback_used);
  EXPECT_EQ(output.fallback_reason, "no gases configured");
  EXPECT_TRUE(output.frontier.empty());
  EXPECT_TRUE(output.timeline.empty());
  // Nothing was flown, so neither model can claim control and each gets half.
  EXPECT_EQ(output.fraction_buhlmann_controlled, 0.5);
  EXPECT_EQ(output.fraction_thalmann_controlled, 0.5);
  EXPECT_EQ(output.selected_label, plan::FrontierLabel::Balanced);
  EXPECT_EQ(output.solver_stats, plan::SolverStats{});
  EXPECT_EQ(result.end_state, start);
}

// Solves the dive once for all its tests, as a solve runs the whole search. The plan exists
// between the suite's set-up and tear-down, and result() may be called only in that span; it is
// const, so that no test can alter what the next one reads.
class TrimixDive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { planned_ = new HybridPlan(solve(trimix_dive())); }
  static void TearDownTestSuite() { delete planned_; }
  static const HybridPlan& result() { return *planned_; }
  static HybridPlan* planned_;
};
HybridPlan* TrimixDive::planned_ = nullptr;

TEST_F(TrimixDive, RuntimeStartsAtTheSurfaceAndEndsThere) {
  const plan::PlanOutcome& outcome = result().outcome;
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_GE(outcome.steps.size(), 3u);
  const core::RuntimeRow& first = outcome.steps.front();
  // The first row marks the start of the dive: a Level row at time 0 and depth 0, not a minute
  // spent at depth.
  EXPECT_EQ(first.step_type, StepType::Level);
  EXPECT_EQ(first.time_min, 0.0);
  EXPECT_EQ(first.depth_m, 0.0);
  EXPECT_EQ(first.ceiling_m, 0.0);
  EXPECT_EQ(first.gas, "18/45");
  EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  for (const core::RuntimeRow& row : outcome.steps) {
    // The plan holds three gases, yet a change of gas shows in the row labels alone.
    EXPECT_NE(row.step_type, StepType::GasSwitch);
    EXPECT_FALSE(row.tissues);
    EXPECT_FALSE(row.gas_detail);
    EXPECT_FALSE(row.loop_mode);
    EXPECT_FALSE(row.limit_used_percent);
    EXPECT_EQ(row.mode, core::CircuitMode::OC);
  }
  EXPECT_EQ(outcome.summary.max_depth_m, 60.0);
  EXPECT_EQ(outcome.summary.total_runtime_min, std::round(outcome.steps.back().time_min));
  // 23 is the runtime at the end of the level: 20 min at depth after a descent of 3 min. The
  // difference is rounded as a whole, as in the planner.
  EXPECT_EQ(outcome.summary.tts_min, std::round(outcome.steps.back().time_min - 23.0));
  EXPECT_FALSE(outcome.summary.gas_consumption.empty());
}

TEST_F(TrimixDive, StopRowsAddUpToTheSelectedRowsDwells) {
  const plan::PlanOutcome& outcome = result().outcome;
  ASSERT_TRUE(outcome.hybrid_output);
  const plan::HybridOutput& output = *outcome.hybrid_output;
  EXPECT_FALSE(output.fallback_used);
  ASSERT_FALSE(output.frontier.empty());
  // Finds the row by the rule itself, first Balanced and else the first, without calling the
  // planner's own helper, so that a wrong choice there would show.
  const plan::FrontierCandidate* selected = nullptr;
  for (const auto& row : output.frontier) {
    if (row.label == plan::FrontierLabel::Balanced) {
      selected = &row;
      break;
    }
  }
  if (selected == nullptr) selected = &output.frontier.front();
  EXPECT_EQ(output.selected_label, selected->label);
  EXPECT_EQ(output.max_model_disagreement_m, selected->max_model_disagreement_m);
  EXPECT_EQ(output.hybrid_final_risk, selected->hybrid_risk);

  // Keyed by depth. Exact double keys work here because the Stop rows carry the depth of the
  // frontier stop unchanged.
  std::map<double, double> stop_minutes;
  double previous_time = 0.0;
  for (const core::RuntimeRow& row : outcome.steps) {
    // A row's time is its end, so its length is the step from the row before. A Stop row at 41 min
    // after an Ascent row at 40 min adds 1 min.
    if (row.step_type == StepType::Stop) stop_minutes[row.depth_m] += row.time_min - previous_time;
    // Updated on each row, Ascent rows too; otherwise the climb to a stop would be counted as time
    // spent there.
    previous_time = row.time_min;
  }
  // Also fails if two stops share a depth or if a stop gave no row, as either would leave fewer
  // keys than stops.
  ASSERT_EQ(stop_minutes.size(), selected->stops.size());
  for (const plan::FrontierStop& stop : selected->stops) {
    // The tolerance absorbs the rounding of dwells turned into minutes, cut into rows and added up
    // again.
    EXPECT_NEAR(stop_minutes[stop.depth_m] * 60.0, stop.duration_s, 1e-6) << stop.depth_m;
  }
  ASSERT_TRUE(outcome.summary.first_stop_depth_m);
  EXPECT_EQ(*outcome.summary.first_stop_depth_m, selected->stops.front().depth_m);
  // Dwell under equal control is split between the two, so the fractions cover the whole stop
  // time.
  const double total = output.fraction_buhlmann_controlled + output.fraction_thalmann_controlled;
  EXPECT_NEAR(total, 1.0, 1e-12);
  // Profile samples, then one per rebuilt row.
  EXPECT_EQ(output.timeline.size(), outcome.steps.size() - 1);
}

TEST_F(TrimixDive, EndStateCarriesTheOutcomesOxygenLoad) {
  const HybridPlan& planned = result();
  // Exact equality, because the summary copies these figures from the end state and does no
  // arithmetic on them.
  EXPECT_EQ(planned.end_state.oxygen.cns_percent, planned.outcome.summary.cns_percent);
  EXPECT_EQ(planned.end_state.oxygen.otu, planned.outcome.summary.otu);
  EXPECT_GT(planned.outcome.summary.cns_percent, 0.0);
  EXPECT_EQ(planned.outcome.steps.back().cns_percent, planned.outcome.summary.cns_percent);
}

TEST(FrontierSolver, ShallowerSecondLevelIsFlownAtTheFirstLevelsDepth) {
  input::PlanInput plan = air_dive(18.0, 10.0);
  plan.levels.push_back(input::DiveLevel{.depth_m = 12.0, .bottom_time_min = 5.0});
  const HybridPlan result = solve(plan);
  const auto& steps = result.outcome.steps;
  std::size_t levels_at_18 = 0;
  bool rose_before_the_end = false;
  for (const core::RuntimeRow& row : steps) {
    // The time test leaves out the start row, which is a Level row at 0 m.
    if (row.step_type == StepType::Level && row.time_min > 0.0) {
      EXPECT_EQ(row.depth_m, 18.0);
      ++levels_at_18;
    }
    // The last level ends at 15.9 min: 0.9 for the descent to 18 m, then 10 and 5. Rows are
    // stamped with their end, so a climb after the levels has a later time than that.
    if (row.step_type == StepType::Ascent && row.time_min < 15.9) rose_before_the_end = true;
  }
  // One row a minute: 10 from the first level and 5 from the second, which is flown at 18 m
  // instead of 12 m.
  EXPECT_EQ(levels_at_18, 15u);
  EXPECT_FALSE(rose_before_the_end);
}

TEST(FrontierSolver, NoStopRowGivesOneAscentToTheSurface) {
  struct Case {
    double depth_m;
    double rate_m_per_min;  // the defaults: 3 between stops, 1 from the last stop
  };
  // From 12 m the whole way up runs at the rate between stops, 12 / 3 = 4 min. 3 m is the last
  // stop depth, so 3 / 1 = 3 min. 3.005 m lies within the 0.01 m slack and also takes the last
  // rate, 3.005 min.
  for (const Case c : {Case{12.0, 3.0}, Case{3.0, 1.0}, Case{3.005, 1.0}}) {
    const HybridPlan result = solve(air_dive(c.depth_m, 10.0));
    const plan::PlanOutcome& outcome = result.outcome;
    ASSERT_TRUE(outcome.hybrid_output);
    // Checked first, because a fallback plan would bring steps that the rebuild did not make.
    ASSERT_FALSE(outcome.hybrid_output->fallback_used) << c.depth_m;
    const core::RuntimeRow& last = outcome.steps.back();
    // The row before the last must be the bottom, which shows that the climb is a single row.
    const core::RuntimeRow& bottom = outcome.steps[outcome.steps.size() - 2];
    EXPECT_EQ(last.step_type, StepType::Ascent);
    EXPECT_EQ(bottom.step_type, StepType::Level);
    EXPECT_EQ(last.depth_m, 0.0);
    EXPECT_NEAR(last.time_min - bottom.time_min, c.depth_m / c.rate_m_per_min, 1e-9) << c.depth_m;
    EXPECT_FALSE(outcome.summary.first_stop_depth_m);
    // No stop means no dwell, so the mean and the fractions take their fixed values.
    EXPECT_EQ(outcome.hybrid_output->mean_model_disagreement_m, 0.0);
    EXPECT_EQ(outcome.hybrid_output->fraction_buhlmann_controlled, 0.5);
    EXPECT_EQ(outcome.hybrid_output->fraction_thalmann_controlled, 0.5);
  }
}

TEST(FrontierSolver, DwellsBecomeStopRowsOfAtMostAMinute) {
  const input::PlanInput plan = air_dive(30.0, 20.0);
  const HybridSetup setup = hybrid_setup(plan);
  const HybridProfile profile = fly_profile(plan, setup, fresh());
  plan::FrontierCandidate row;
  // Handmade, so the search plays no part. 90 s must be cut into rows of 1 and 0.5 min; 0.1 s is
  // not above the shortest dwell, so the 3 m stop gives no Stop row but still splits the climb in
  // two.
  row.stops = {{.depth_m = 6.0, .duration_s = 90.0}, {.depth_m = 3.0, .duration_s = 0.1}};
  // A copy to advance, as the profile has to keep its own state for the rebuild to start from.
  HybridState state = profile.state;
  const RebuiltAscent ascent = rebuild_frontier_ascent(plan, setup, profile, row, state);
  std::vector<std::pair<StepType, double>> rows;
  // Starts at the profile's end so that the first difference is the length of the first ascent.
  double previous = profile.runtime_min;
  for (const core::RuntimeRow& r : ascent.rows) {
    rows.emplace_back(r.step_type, r.time_min - previous);
    previous = r.time_min;
  }
  ASSERT_EQ(rows.size(), 5u);  // up to 6 m, two stop rows, up to 3 m with no stop, up to the surface
  EXPECT_EQ(rows[0].first, StepType::Ascent);
  // From 30 m to 6 m is 24 m, at 3 m/min between stops.
  EXPECT_NEAR(rows[0].second, 24.0 / 3.0, 1e-9);
  EXPECT_EQ(rows[1], std::make_pair(StepType::Stop, 1.0));
  EXPECT_NEAR(rows[2].second, 0.5, 1e-12);
  EXPECT_EQ(rows[3].first, StepType::Ascent);
  EXPECT_EQ(ascent.rows[3].depth_m, 3.0);
  EXPECT_EQ(rows[4].first, StepType::Ascent);
  EXPECT_NEAR(rows[4].second, 3.0 / 1.0, 1e-9);  // from the last stop depth at the last rate
  // The rebuild adds a sample with each row, of either type.
  EXPECT_EQ(ascent.timeline.size(), ascent.rows.size());
}

TEST(FrontierSolver, DisagreementWarning) {
  input::HybridPlanConfig settings;
  // Exactly 6 m is still accepted; the warning needs more.
  EXPECT_FALSE(model_disagreement_warning(settings, 6.0));
  const auto warning = model_disagreement_warning(settings, 7.34);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->code, WarningCode::HybridModelDisagreement);
  // The message shows one decimal, so 7.34 reads 7.3.
  EXPECT_EQ(warning->message, "Hybrid OC: maximum model disagreement 7.3m - consider a more conservative schedule.");
  // Switching the setting off silences the warning whatever the size of the disagreement.
  settings.expose_model_disagreement = false;
  EXPECT_FALSE(model_disagreement_warning(settings, 7.34));
  EXPECT_FALSE(model_disagreement_warning(settings, 60.0));
}

std::vector<double> ceilings_of(const plan::PlanOutcome& outcome) {
  std::vector<double> ceilings;
  for (const auto& row : outcome.steps) ceilings.push_back(row.ceiling_m);
  return ceilings;
}

TEST(FrontierSolver, CeilingPolicyAndMultipliersShapeTheRowCeilings) {
  const auto with = [](input::CeilingPolicy policy, double buhlmann_multiplier) {
    input::PlanInput plan = trimix_dive();
    plan.levels[0].bottom_time_min = 10.0;
    input::HybridPlanConfig settings;
    settings.ceiling_policy = policy;
    settings.buhlmann_conservatism_multiplier = buhlmann_multiplier;
    plan.config.hybrid_config = settings;
    return solve(plan).outcome;
  };
  const plan::PlanOutcome max_ceiling = with(input::CeilingPolicy::MaxCeiling, 1.0);
  // Whole rows are compared, so neither the schedule nor the ceilings may differ between these two
  // policies.
  EXPECT_EQ(with(input::CeilingPolicy::WeightedRisk, 1.0).steps, max_ceiling.steps);
  // A multiplier of 0 must act like 1, not wipe out the ceiling or divide by zero.
  EXPECT_EQ(with(input::CeilingPolicy::MaxCeiling, 0.0).steps, max_ceiling.steps);

  // Bühlmann only, at 1.2: the row ceilings are those at gfLow / 1.2, the timeline's at gfLow.
  const plan::PlanOutcome plain = with(input::CeilingPolicy::BuhlmannOnly, 1.0);
  // With gfLow at 0.3 the scaled rows use 0.3 / 1.2 = 0.25, a stricter factor and so a ceiling at
  // least as deep.
  const plan::PlanOutcome scaled = with(input::CeilingPolicy::BuhlmannOnly, 1.2);
  ASSERT_EQ(plain.steps.size(), scaled.steps.size());  // the multiplier does not change the schedule
  EXPECT_EQ(plain.hybrid_output->timeline, scaled.hybrid_output->timeline);
  const std::vector<double> deeper = ceilings_of(scaled);
  const std::vector<double> base = ceilings_of(plain);
  bool any_deeper = false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    // Equal ceilings are allowed, since both can be 0; any_deeper below makes sure that the
    // multiplier had an effect somewhere.
    EXPECT_GE(deeper[i], base[i]);
    any_deeper = any_deeper || deeper[i] > base[i];
    if (i > 0) {
      // The start row has no sample, so sample i - 1 belongs to row i. The two agree here because
      // at a multiplier of 1 both use plain gfLow.
      EXPECT_EQ(plain.hybrid_output->timeline[i - 1].bhl_ceiling_m, base[i]);
    }
  }
  EXPECT_TRUE(any_deeper);
}

TEST(FrontierSolver, EmptyFrontierFallsBackToBuhlmann) {
  struct Case {
    const char* what;
    bool start_offset;
    bool preceding_dive;
    bool series_warning;
  };
  const Case cases[] = {
      {"a single dive", false, false, false},
      {"a start time", true, false, true},
      {"a preceding dive", false, true, true},
  };
  for (const Case& c : cases) {
    input::PlanInput plan = trimix_dive();
    input::FrontierConfig frontier;
    // A dwell step of 0 leaves no schedule for this dive, which sends each case to the fallback.
    frontier.dwell_step_s = 0;
    plan.config.hybrid_config = input::HybridPlanConfig{};
    plan.config.hybrid_config->frontier_config = frontier;
    // A start time or a preceding dive is enough by itself to add the series warning, so each is
    // tried alone.
    if (c.start_offset) plan.start_offset_min = 600.0;
    if (c.preceding_dive) {
      input::PrecedingDive dive;
      dive.levels = {input::DiveLevel{.depth_m = 20.0, .bottom_time_min = 20.0}};
      dive.gases = {planned(32, 0, GasUseType::BottomGas)};
      plan.preceding_dives = {dive};
      plan.surface_interval_override_min = 120.0;
    }
    const HybridPlan result = solve(plan);
    const plan::PlanOutcome& outcome = result.outcome;
    ASSERT_FALSE(outcome.summary.unresolvable) << c.what;
    ASSERT_TRUE(outcome.hybrid_output) << c.what;
    const plan::HybridOutput& output = *outcome.hybrid_output;
    EXPECT_TRUE(output.fallback_used) << c.what;
    EXPECT_EQ(output.fallback_reason, "Frontier solver found no feasible schedule; Bühlmann fallback used.");
    EXPECT_TRUE(output.frontier.empty());
    // The counters are those of the search that found nothing, kept in the fallback's output.
    EXPECT_EQ(output.solver_stats.frontier_runs, 7u);
    EXPECT_EQ(output.selected_label, plan::FrontierLabel::Balanced);
    EXPECT_EQ(output.fraction_buhlmann_controlled, 0.5);
    EXPECT_FALSE(output.timeline.empty());
    EXPECT_LE(output.timeline.back().time_min, 23.0 + 1e-9);  // the profile's samples only

    const auto& warnings = outcome.warnings;
    const std::size_t n = warnings.size();
    // The planner adds its warnings behind those of the Bühlmann plan, whose number is not fixed
    // here, so positions are counted from the end: the last warning for a single dive, the last
    // but one when the series warning follows.
    const std::size_t tail = c.series_warning ? 2 : 1;
    ASSERT_GE(n, tail) << c.what;
    const plan::PlanWarning& no_schedule = warnings[n - tail];
    EXPECT_EQ(no_schedule.code, WarningCode::FrontierNoFeasibleSchedule) << c.what;
    EXPECT_EQ(no_schedule.time_min, 23.0);
    if (c.series_warning) {
      EXPECT_EQ(warnings.back().code, WarningCode::FrontierFallbackSeriesApproximate) << c.what;
      EXPECT_EQ(warnings.back().time_min, 23.0);
    }
    // Looks at the warnings before that tail, so a series warning of the wrong case or in the
    // wrong place fails.
    for (std::size_t i = 0; i + tail < n; ++i) {
      EXPECT_NE(warnings[i].code, WarningCode::FrontierFallbackSeriesApproximate) << c.what;
    }
    // The state carried on is the one at the end of the bottom.
    EXPECT_NE(result.end_state, fresh());
  }
}

}  // namespace
}  // namespace benthorix::engine::hybrid
