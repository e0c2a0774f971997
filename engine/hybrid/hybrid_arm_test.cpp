/*
 * Checks how the hybrid arm wraps a solver: which preceding dives it replays, which surface
 * intervals it uses, what it carries between dives and in what order warnings appear. The tests
 * run the real frontier solver on a frozen clock through plan_series, and some count the solver's
 * calls to see how many dives were planned. Expected intervals and overlaps are worked out from
 * the runtimes in the series legs, so they don't depend on fixed schedule lengths.
 */
#include "engine/hybrid/hybrid_arm.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/hybrid/frontier_test_support.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/hybrid/hybrid_test_support.hpp"

namespace benthorix::engine::hybrid {
namespace {

using input::GasUseType;
using plan::WarningCode;

using testing::planned;

// A short no-stop dive on air, quick to search.
input::PlanInput air_dive(double depth_m = 12.0, double minutes = 10.0) {
  input::PlanInput plan;
  plan.config.algorithm = input::DecoAlgorithm::HybridFrontier;
  plan.config.gf_low = 0.3;
  plan.config.gf_high = 0.8;
  plan.levels = {input::DiveLevel{.depth_m = depth_m, .bottom_time_min = minutes}};
  plan.gases = {planned(21, 0, GasUseType::BottomGas)};
  return plan;
}

// The dive's config stays at its defaults; a test that needs particular settings for a preceding
// dive must assign them itself.
input::PrecedingDive earlier(double start_min, double depth_m = 12.0, double minutes = 10.0) {
  input::PrecedingDive dive;
  dive.start_offset_min = start_min;
  dive.levels = {input::DiveLevel{.depth_m = depth_m, .bottom_time_min = minutes}};
  dive.gases = {planned(21, 0, GasUseType::BottomGas)};
  return dive;
}

// The frontier solver on a clock that never advances, counting its calls.
struct CountingSolver {
  // A pointer, because std::function stores a copy of the solver: a counter held by value would be
  // raised in that copy and the test would still read 0.
  int* calls;
  HybridPlan operator()(const input::PlanInput& input, const HybridState& start) const {
    ++*calls;
    // With the clock standing still, elapsed time cannot influence the search, so two runs of one
    // dive can be compared for equality.
    return solve_hybrid_frontier(input, start, testing::frozen_clock());
  }
};

// Without a counter from the caller the calls go to a local one, which lives until the arm has
// returned.
plan::PlanOutcome plan_series(const input::PlanInput& input, int* calls = nullptr) {
  int ignored = 0;
  return plan_hybrid_series(input, CountingSolver{calls != nullptr ? calls : &ignored});
}

std::vector<WarningCode> codes_of(const std::vector<plan::PlanWarning>& warnings) {
  std::vector<WarningCode> codes;
  for (const auto& warning : warnings) codes.push_back(warning.code);
  return codes;
}

TEST(HybridArm, SingleDiveIsTheSolversPlan) {
  const input::PlanInput plan = air_dive();
  const plan::PlanOutcome outcome = plan_series(plan);
  // The direct call has to start from the variant and surface pressure that the arm takes from the
  // configuration; other tensions could give another plan.
  const HybridPlan direct =
      solve_hybrid_frontier(plan, fresh_hybrid_state(input::ThalmannVariant::VVal79, 1.01325), testing::frozen_clock());
  EXPECT_EQ(outcome, direct.outcome);
  EXPECT_FALSE(outcome.series);
}

TEST(HybridArm, PrecedingDivesWithoutAStartTimeAreNotReplayed) {
  input::PlanInput plan = air_dive();
  // The preceding dive has an offset but the planned dive has none, so no interval between them
  // can be derived.
  plan.preceding_dives = {earlier(0.0)};
  int calls = 0;
  const plan::PlanOutcome outcome = plan_series(plan, &calls);
  EXPECT_EQ(calls, 1);
  ASSERT_FALSE(outcome.warnings.empty());
  EXPECT_EQ(outcome.warnings.front().code, WarningCode::SeriesStartTimeMissing);
  EXPECT_FALSE(outcome.series);
  // With the series warning removed, the rest must equal a plan that had no preceding dive at all,
  // which shows that no residual gas or oxygen was carried over.
  plan::PlanOutcome without = outcome;
  without.warnings.erase(without.warnings.begin());
  EXPECT_EQ(without, plan_series(air_dive()));  // planned from the fresh state
}

TEST(HybridArm, FortyPrecedingDivesReplayTheLastThirtyTwo) {
  input::PlanInput plan = air_dive();
  // Dives start every 120 min from 0 to 4680, and the planned dive follows at 4800.
  for (int i = 0; i < 40; ++i) plan.preceding_dives.push_back(earlier(i * 120.0));
  plan.start_offset_min = 40 * 120.0;
  int calls = 0;
  const plan::PlanOutcome outcome = plan_series(plan, &calls);
  // 32 replayed dives and the planned one make 33 solver calls; the dropped dives are not solved.
  EXPECT_EQ(calls, 33);
  ASSERT_FALSE(outcome.warnings.empty());
  EXPECT_EQ(outcome.warnings.front(),
            plan::report_issue(plan::issue::SeriesTruncated{32, 40}, plan::PrimaryScope{}));
  ASSERT_TRUE(outcome.series);
  ASSERT_EQ(outcome.series->legs.size(), 33u);
  EXPECT_TRUE(outcome.series->legs.back().is_planned_dive);
  // Of 40 dives the first eight are left out, so the series opens with index 8, at 8 × 120 = 960
  // min.
  EXPECT_EQ(outcome.series->legs.front().start_offset_min, 8 * 120.0);
}

TEST(HybridArm, IntervalsAgainstTheClock) {
  // The second dive starts before the first has surfaced; the planned dive's override exceeds the gap.
  input::PlanInput plan = air_dive();
  // The dives start 5 min apart, yet the first has a bottom time of 10 min, so they must overlap.
  plan.preceding_dives = {earlier(0.0), earlier(5.0)};
  plan.start_offset_min = 60.0;
  plan.surface_interval_override_min = 200.0;
  const plan::PlanOutcome outcome = plan_series(plan);
  ASSERT_TRUE(outcome.series);
  const auto& legs = outcome.series->legs;
  ASSERT_EQ(legs.size(), 3u);
  ASSERT_GE(outcome.warnings.size(), 2u);
  // The overlap is the first dive's runtime less the 5 min offset: a runtime of 12 min would give
  // 7 min.
  EXPECT_EQ(outcome.warnings[0],
            plan::report_issue(plan::issue::SeriesNegativeSurfaceInterval{.dive_number = 2,
                                                                          .overlap_min = legs[0].runtime_min - 5.0},
                               plan::PrimaryScope{}));
  // The gap by the clock runs from the second dive's surfacing to minute 60. With a runtime of 12
  // min it would be 60 − (5 + 12) = 43 min, well below the manual 200.
  const double clock_gap = 60.0 - (legs[1].start_offset_min + legs[1].runtime_min);
  EXPECT_EQ(outcome.warnings[1],
            plan::report_issue(plan::issue::SurfaceIntervalManualExceedsDerived{.manual_min = 200.0,
                                                                                .derived_min = clock_gap},
                               plan::PrimaryScope{}));
  // An overlap counts as no interval rather than a negative one, so the second dive starts with
  // the tensions the first one left.
  EXPECT_EQ(legs[1].surface_interval_min, 0.0);
  EXPECT_EQ(legs[2].surface_interval_min, 200.0);  // the override is used
}

TEST(HybridArm, SeriesCarriesOxygenAndBothModelsTensions) {
  // Two oxygen-rich decompression dives 90 min apart.
  input::PlanInput plan = air_dive(30.0, 20.0);
  plan.gases = {planned(32, 0, GasUseType::BottomGas), planned(100, 0, GasUseType::DecoGas, 6.0)};
  input::PrecedingDive first = earlier(0.0, 30.0, 25.0);
  first.gases = plan.gases;
  plan.preceding_dives = {first};
  // Provisional start, late enough for the first dive to have surfaced; it is replaced once that
  // dive's runtime is known.
  plan.start_offset_min = 1000.0;
  const plan::PlanOutcome first_alone = plan_series(plan);  // to learn the first dive's runtime
  ASSERT_TRUE(first_alone.series);
  const double first_end = first_alone.series->legs[0].runtime_min;
  input::PrecedingDive second = first;
  // Starting 90 min after the first dive surfaces makes the interval exactly one CNS half-time,
  // which the halving check below relies on.
  second.start_offset_min = first_end + 90.0;
  plan.preceding_dives = {first, second};
  // The second dive is assumed to last as long as the first. It starts with residual gas and may
  // run longer, so the last interval is not checked against 120 min.
  plan.start_offset_min = second.start_offset_min + first_end + 120.0;
  const plan::PlanOutcome outcome = plan_series(plan);
  ASSERT_TRUE(outcome.series);
  const auto& legs = outcome.series->legs;
  ASSERT_EQ(legs.size(), 3u);
  EXPECT_GT(legs[0].exit_cns_percent, 0.0);
  // One half-time has passed, so an exit value of 20 % would enter the next dive as 10 %.
  EXPECT_DOUBLE_EQ(legs[1].entry_cns_percent, legs[0].exit_cns_percent / 2.0);
  // OTU does not decay at the surface, hence the exact equality.
  EXPECT_EQ(legs[1].entry_otu, legs[0].exit_otu);
  // After 90 min the slow compartments of both models still hold nitrogen above air saturation;
  // the figure is the larger of the two models' maxima.
  EXPECT_GT(legs[1].entry_max_inert_bar, legs[1].surface_equilibrium_inert_bar);
  // The first dive began from a fresh state, so the excess is gas carried over from it.
  EXPECT_GT(legs[1].entry_max_inert_bar, legs[0].entry_max_inert_bar);
  // The last leg is the planned dive, and its row must agree with the summary of the same outcome.
  EXPECT_EQ(legs[2].exit_cns_percent, outcome.summary.cns_percent);
}

TEST(HybridArm, FallbackInALongSeriesKeepsBothTruncationWarnings) {
  input::PlanInput plan = air_dive(60.0, 20.0);
  plan.gases = {planned(18, 45, GasUseType::BottomGas), planned(50, 0, GasUseType::DecoGas, 21.0)};
  input::FrontierConfig frontier;
  frontier.dwell_step_s = 0;  // nothing but 0 s to try: the planned dive finds no schedule
  // hybrid_config is optional and must hold a value before its frontier settings are written
  // through it.
  plan.config.hybrid_config = input::HybridPlanConfig{};
  plan.config.hybrid_config->frontier_config = frontier;
  for (int i = 0; i < 40; ++i) {
    input::PrecedingDive dive = earlier(i * 120.0);
    // Only the planned dive gets the zero dwell step, so the preceding dives can still find
    // schedules and the fallback belongs to the planned dive alone.
    dive.config = air_dive().config;  // the preceding dives search with the default settings
    plan.preceding_dives.push_back(dive);
  }
  plan.start_offset_min = 40 * 120.0;
  const plan::PlanOutcome outcome = plan_series(plan);
  const std::vector<WarningCode> codes = codes_of(outcome.warnings);
  // Four entries are the least for which the first two and the last two positions are different
  // warnings.
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes[0], WarningCode::SeriesTruncated);
  EXPECT_EQ(codes[1], WarningCode::SeriesTruncated);  // the fallback plan replays the series itself
  // The solver's own warnings end the list: first that the search found no schedule, then that the
  // fallback treats the series approximately.
  EXPECT_EQ(codes[codes.size() - 2], WarningCode::FrontierNoFeasibleSchedule);
  EXPECT_EQ(codes.back(), WarningCode::FrontierFallbackSeriesApproximate);
  ASSERT_TRUE(outcome.hybrid_output);
  EXPECT_TRUE(outcome.hybrid_output->fallback_used);
  ASSERT_TRUE(outcome.series);
  EXPECT_EQ(outcome.series->legs.size(), 33u);  // the arm's series
}

}  // namespace
}  // namespace benthorix::engine::hybrid
