/*
 * Checks the label search by its results from one state at the end of a trimix bottom: equal
 * answers on one and on eight threads, the risk weights, the ways to an empty frontier, and the
 * time budget. The fixture holds the start state, gases and settings, and runs the search inside a
 * task arena of the asked size. Clocks from the test support stand in for the real one, so elapsed
 * times can be compared as exact numbers.
 */
#include "engine/hybrid/frontier_search.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <vector>

#include "engine/hybrid/frontier_test_support.hpp"

namespace benthorix::engine::hybrid {
namespace {

using testing::kSaltBarPerMetre;
using testing::kSeaLevelBar;

class FrontierSearch : public ::testing::Test {
 protected:
  FrontierResult search(int threads, const input::HybridPlanConfig& hybrid, double start_depth_m = 60.0,
                        const SearchClock& clock = testing::frozen_clock()) const {
    FrontierResult result;
    tbb::task_arena arena(threads);
    // execute returns once the search has finished, so the lambda may fill `result` by reference;
    // parallel work started inside it stays within this arena's `threads`.
    arena.execute([&] {
      result = run_frontier_search(start_, testing::kTrimixBottomEndS, start_depth_m, gases_, 0, config_, hybrid,
                                   kSeaLevelBar, kSaltBarPerMetre, clock);
    });
    return result;
  }

  static input::HybridPlanConfig with_frontier(const input::FrontierConfig& frontier) {
    input::HybridPlanConfig hybrid;
    hybrid.frontier_config = frontier;
    return hybrid;
  }

  HybridState start_ = testing::state_after_bottom();
  std::vector<gas::ResolvedGas> gases_ = testing::trimix_gases();
  input::PlanConfig config_ = testing::trimix_config();
};

TEST_F(FrontierSearch, ReferenceDiveGivesTheSameFrontierOnAnyThreadCount) {
  const FrontierResult one = search(1, input::HybridPlanConfig{});
  const FrontierResult eight = search(8, input::HybridPlanConfig{});
  const FrontierResult again = search(8, input::HybridPlanConfig{});
  EXPECT_EQ(one.rows, eight.rows);
  // The stats include runtime_ms, so full equality between runs needs the frozen clock.
  EXPECT_EQ(one.stats, eight.stats);
  EXPECT_EQ(eight.rows, again.rows);
  EXPECT_EQ(eight.stats, again.stats);

  const plan::SolverStats& stats = one.stats;
  // One run for each default λ; the same seven show up as seven elapsed entries.
  EXPECT_EQ(stats.frontier_runs, 7u);
  EXPECT_FALSE(stats.timeout_hit);
  EXPECT_EQ(stats.runtime_ms, 0u);  // the clock never advanced
  EXPECT_THAT(one.run_elapsed_ms, ::testing::ElementsAre(0, 0, 0, 0, 0, 0, 0));
  EXPECT_GT(stats.labels_created, stats.labels_pruned);
  EXPECT_LE(stats.max_labels_at_depth, 150u);

  ASSERT_GE(one.rows.size(), 2u);
  EXPECT_EQ(one.rows.front().label, plan::FrontierLabel::Fast);
  EXPECT_EQ(one.rows.back().label, plan::FrontierLabel::Conservative);
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    const plan::FrontierCandidate& row = one.rows[i];
    if (i > 0) {
      // Strict, so two rows with the same total time fail as well as rows out of order.
      EXPECT_LT(one.rows[i - 1].total_runtime_s, row.total_runtime_s);
    }
    // Summed in stop order because the total is compared exactly; another order could round
    // differently.
    double deco = 0.0;
    for (const plan::FrontierStop& stop : row.stops) {
      deco += stop.duration_s;
      EXPECT_GE(stop.duration_s, 0.1);
    }
    EXPECT_EQ(row.total_deco_s, deco);
    EXPECT_EQ(row.hybrid_risk, 0.5 * row.buhlmann_risk + 0.5 * row.thalmann_risk);
    EXPECT_FALSE(row.stops.empty());
    EXPECT_EQ(row.stops.front().gas_label, "18/45");
    EXPECT_EQ(row.stops.back().depth_m, 3.0);  // the last stop, on oxygen
    EXPECT_EQ(row.stops.back().gas_label, "100%");
  }
}

TEST_F(FrontierSearch, WeightsOfTheFrontierSettingsScoreTheRisk) {
  input::FrontierConfig frontier;
  frontier.lambda_values = {1.0};
  // 0.8 and 0.1 do not add up to 1, so the check also shows that the weights are used as given;
  // scaled to a sum of 1 they would be about 0.889 and 0.111.
  frontier.buhlmann_weight = 0.8;
  frontier.thalmann_weight = 0.1;
  input::HybridPlanConfig hybrid = with_frontier(frontier);
  hybrid.buhlmann_weight = 0.0;  // the plan-level weights play no part
  hybrid.thalmann_weight = 0.0;
  const FrontierResult result = search(2, hybrid);
  ASSERT_EQ(result.rows.size(), 1u);
  // A lone row is labelled Balanced, not Fast or Conservative.
  EXPECT_EQ(result.rows[0].label, plan::FrontierLabel::Balanced);
  EXPECT_EQ(result.rows[0].hybrid_risk, 0.8 * result.rows[0].buhlmann_risk + 0.1 * result.rows[0].thalmann_risk);
}

TEST_F(FrontierSearch, EmptyFrontiers) {
  input::FrontierConfig no_lambdas;
  no_lambdas.lambda_values.clear();
  const FrontierResult none = search(2, with_frontier(no_lambdas));
  EXPECT_TRUE(none.rows.empty());
  // Without a λ there is no run, so even the counters keep their defaults.
  EXPECT_EQ(none.stats, plan::SolverStats{});

  const FrontierResult surface = search(2, input::HybridPlanConfig{}, 0.0);
  EXPECT_TRUE(surface.rows.empty());
  EXPECT_EQ(surface.stats.frontier_runs, 7u);
  // At the surface each of the seven runs makes a single label, 7 in all, and gives no row.
  EXPECT_EQ(surface.stats.labels_created, 7u);

  // No dwell but 0: a decompression dive finds no schedule.
  input::FrontierConfig no_dwells;
  no_dwells.dwell_step_s = 0;
  const FrontierResult stuck = search(2, with_frontier(no_dwells));
  EXPECT_TRUE(stuck.rows.empty());
  // Shows that the frontier is empty for lack of a schedule and not because the budget ran out.
  EXPECT_FALSE(stuck.stats.timeout_hit);
}

TEST_F(FrontierSearch, TimedOutRunsAddNoRowButCount) {
  input::FrontierConfig frontier;
  // The clock jumps after a number of reads, so a single λ keeps the reads of one run from mixing
  // with another's.
  frontier.lambda_values = {0.0};
  frontier.max_runtime_ms = 50;
  // Three reads at the start, then 51 ms: the run ends at its third step.
  const FrontierResult result = search(1, with_frontier(frontier), 60.0,
                                       testing::jumping_clock(3, std::chrono::milliseconds(51)));
  EXPECT_TRUE(result.rows.empty());
  EXPECT_TRUE(result.stats.timeout_hit);
  // Labels made before the cut still count, though the run gives no row.
  EXPECT_EQ(result.stats.labels_created, 3u);
  EXPECT_EQ(result.stats.runtime_ms, 51u);
  EXPECT_THAT(result.run_elapsed_ms, ::testing::ElementsAre(51));
}

}  // namespace
}  // namespace benthorix::engine::hybrid
