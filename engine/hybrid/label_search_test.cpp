/*
 * Checks the pruning on hand-made labels and the whole search on a trimix dive. The pruning tests
 * fill only the three compared figures and look at the bucket's order as well as its contents. The
 * search tests start from the loaded state of a 60 m dive and rebuild or count the labels of a
 * run, with supplied clocks so that the time budget does not depend on the machine.
 */
#include "engine/hybrid/label_search.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "engine/hybrid/frontier_test_support.hpp"

namespace benthorix::engine::hybrid {
namespace {

using testing::kSaltBarPerMetre;
using testing::kSeaLevelBar;

// Sets just the figures that pruning compares; parent, state and depth keep their defaults.
SearchLabel label(double cost, double buhlmann_ratio, double thalmann_ratio) {
  SearchLabel l;
  l.cost = cost;
  l.buhlmann_ratio = buhlmann_ratio;
  l.thalmann_ratio = thalmann_ratio;
  return l;
}

// A bucket naming the whole arena in order, so an expected position equals the label's index in
// the test's list.
std::vector<std::size_t> all_of(const std::vector<SearchLabel>& arena) {
  std::vector<std::size_t> bucket(arena.size());
  std::iota(bucket.begin(), bucket.end(), 0);
  return bucket;
}

// The largest gap is 0.00009, below the epsilon of 0.0001, so each pair dominates both ways and
// the mutual test keeps all three.
TEST(PruneBucket, LabelsEqualWithinEpsilonAllSurvive) {
  const std::vector<SearchLabel> arena{label(10.0, 0.8, 0.9), label(10.00005, 0.80009, 0.9),
                                       label(10.00009, 0.8, 0.89995)};
  std::vector<std::size_t> bucket = all_of(arena);
  EXPECT_EQ(prune_bucket(bucket, arena, 1e-4, 150), 0u);
  EXPECT_THAT(bucket, ::testing::ElementsAre(0, 1, 2));
}

TEST(PruneBucket, DominatedLabelsGoAndSurvivorsKeepTheirOrder) {
  const std::vector<SearchLabel> arena{label(30, 0.7, 0.7), label(20, 0.9, 0.8), label(31, 0.71, 0.75),
                                       label(25, 0.6, 0.9), label(19, 0.95, 0.95)};
  // Starts out of arena and cost order, so an accidental sort by either would show in the result.
  std::vector<std::size_t> bucket{3, 0, 1, 2, 4};
  // 0 dominates 2; the others trade one criterion for another.
  EXPECT_EQ(prune_bucket(bucket, arena, 1e-4, 150), 1u);
  EXPECT_THAT(bucket, ::testing::ElementsAre(3, 0, 1, 4));
}

TEST(PruneBucket, TheCapCutsTheMostExpensive) {
  // 151 labels, each cheaper and worse on the Bühlmann ratio than the next: none dominates.
  std::vector<SearchLabel> arena;
  // Costs run from 100 to 250 while the ratio falls from 2.00 to 0.50, in steps of 0.01 that are
  // well above epsilon.
  for (int i = 0; i < 151; ++i) arena.push_back(label(100.0 + i, 2.0 - i * 0.01, 0.5));
  std::vector<std::size_t> bucket = all_of(arena);
  // Puts the most expensive label first, so a cut without the cost sort would keep it and fail.
  std::reverse(bucket.begin(), bucket.end());
  EXPECT_EQ(prune_bucket(bucket, arena, 1e-4, 150), 1u);
  ASSERT_EQ(bucket.size(), 150u);
  // Label 150 costs 250, the highest, and is the one that has to go.
  EXPECT_EQ(std::count(bucket.begin(), bucket.end(), 150u), 0);
  EXPECT_TRUE(std::is_sorted(bucket.begin(), bucket.end()));  // cut buckets come in cost order
}

// A cap of 0 empties a bucket of two, where neither dominates, but leaves a bucket of one alone
// because pruning returns early for it.
TEST(PruneBucket, NoLabelsKeptPerDepth) {
  const std::vector<SearchLabel> two{label(1, 0.9, 0.9), label(2, 0.8, 0.9)};
  std::vector<std::size_t> bucket = all_of(two);
  EXPECT_EQ(prune_bucket(bucket, two, 1e-4, 0), 2u);
  EXPECT_TRUE(bucket.empty());
  const std::vector<SearchLabel> one{label(1, 0.9, 0.9)};
  std::vector<std::size_t> single = all_of(one);
  EXPECT_EQ(prune_bucket(single, one, 1e-4, 0), 0u);
  EXPECT_THAT(single, ::testing::ElementsAre(0));
}

// The NaN label has the best ratios but can neither dominate nor be dominated, and 5 and 3 trade
// cost for ratio. All three reach the cap of 2, which sorts them 3, 5, NaN and cuts the NaN.
TEST(PruneBucket, CostsThatAreNotNumbersSortLast) {
  std::vector<SearchLabel> arena{label(std::nan(""), 0.1, 0.1), label(5, 0.9, 0.9), label(3, 0.95, 0.95)};
  std::vector<std::size_t> bucket = all_of(arena);
  EXPECT_EQ(prune_bucket(bucket, arena, 1e-4, 2), 1u);
  EXPECT_THAT(bucket, ::testing::ElementsAre(2, 1));
}

// Owns the gas list that the setups refer to by span, so a setup must not outlive the fixture.
class TrimixSearch : public ::testing::Test {
 protected:
  SearchSetup setup_with(const input::FrontierConfig& frontier) const {
    input::HybridPlanConfig hybrid;
    hybrid.frontier_config = frontier;
    return make_search_setup(start_, testing::kTrimixBottomEndS, 60.0, gases_, 0, testing::trimix_config(), hybrid,
                             kSeaLevelBar, kSaltBarPerMetre);
  }

  HybridState start_ = testing::state_after_bottom();
  std::vector<gas::ResolvedGas> gases_ = testing::trimix_gases();
};

// Collects positions from the label back to the root and reverses them, so path[m] is the label at
// depths[m].
std::vector<std::size_t> path_to(const LambdaRun& run, std::size_t position) {
  std::vector<std::size_t> path;
  for (std::size_t p = position; p != kNoParent; p = run.arena[p].parent) path.push_back(p);
  std::reverse(path.begin(), path.end());
  return path;
}

// Exact comparison works because dwell_s is copied from a ladder value without arithmetic. A dwell
// that is not found gives the ladder's size, which the caller rejects.
std::size_t ladder_position(const SearchSetup& setup, double dwell_s) {
  for (std::size_t k = 0; k < setup.ladder.size(); ++k) {
    if (setup.ladder[k].value() == dwell_s) return k;
  }
  return setup.ladder.size();
}

// Replays the path step by step: the chosen dwell must rebuild the stored label exactly, and every
// shorter dwell must be infeasible.
TEST_F(TrimixSearch, LambdaZeroTakesTheShortestFeasibleDwellAtEveryStop) {
  const SearchSetup setup = setup_with(input::FrontierConfig{});
  ASSERT_EQ(setup.depths.front(), 60.0);
  const LambdaRun run = label_search(setup, 0.0, testing::frozen_clock());
  ASSERT_FALSE(run.timeout_hit);
  // The root plus one label per leg equals the number of depths.
  EXPECT_EQ(run.labels_created, setup.depths.size());  // one successor per label, from root to the surface
  EXPECT_EQ(run.labels_pruned, 0u);
  EXPECT_EQ(run.max_labels_at_depth, 1u);
  ASSERT_EQ(run.surfaced.size(), 1u);
  const std::vector<std::size_t> path = path_to(run, run.surfaced.front());
  ASSERT_EQ(path.size(), setup.depths.size());
  double total_dwell = 0.0;
  for (std::size_t m = 0; m + 1 < path.size(); ++m) {
    const SearchLabel& a = run.arena[path[m]];
    const SearchLabel& b = run.arena[path[m + 1]];
    const SearchLeg leg = search_leg(setup, m);
    const std::size_t k = ladder_position(setup, b.dwell_s);
    ASSERT_LT(k, setup.ladder.size());
    EXPECT_EQ(successor(setup, leg, a, path[m], k, 0.0), b) << "at " << a.depth_m;
    for (std::size_t shorter = 0; shorter < k; ++shorter) {
      EXPECT_FALSE(successor(setup, leg, a, path[m], shorter, 0.0)) << "at " << a.depth_m;
    }
    total_dwell += b.dwell_s;
  }
  // Guards against a trivial pass: without more than 600 s of stops, the search for shorter dwells
  // might have had nothing to reject.
  EXPECT_GT(total_dwell, 600.0);  // a decompression dive: stops were needed
  EXPECT_EQ(run.arena[path.back()].depth_m, 0.0);
}

// Buckets of one label skip the cap, so the λ 0 schedule survives a setting that empties every
// larger bucket.
TEST_F(TrimixSearch, LambdaZeroSurfacesWithNoLabelsKeptPerDepth) {
  input::FrontierConfig frontier;
  frontier.max_labels_per_depth = 0;
  const SearchSetup setup = setup_with(frontier);
  EXPECT_EQ(label_search(setup, 0.0, testing::frozen_clock()).surfaced.size(), 1u);
  // Any λ above 0 sends several labels to the first bucket, which the cap then empties.
  const LambdaRun weighted = label_search(setup, 1.0, testing::frozen_clock());
  EXPECT_TRUE(weighted.surfaced.empty());
  EXPECT_FALSE(weighted.timeout_hit);
}

// Covers both sides of the limit: elapsed time equal to the budget goes on, and one whole
// millisecond more stops the run.
TEST_F(TrimixSearch, BudgetEndsARunOnlyWhenExceeded) {
  input::FrontierConfig frontier;
  frontier.max_runtime_ms = 200;
  const SearchSetup setup = setup_with(frontier);
  // The clock reads 200 ms from the start on: the run goes on to the surface.
  const LambdaRun at_budget = label_search(setup, 1.0, testing::jumping_clock(1, std::chrono::milliseconds(200)));
  EXPECT_FALSE(at_budget.timeout_hit);
  EXPECT_FALSE(at_budget.surfaced.empty());
  EXPECT_EQ(at_budget.elapsed_ms, 200u);
  // 200.999 ms still counts as 200 whole milliseconds.
  const LambdaRun truncated =
      label_search(setup, 1.0, testing::jumping_clock(1, std::chrono::microseconds(200999)));
  EXPECT_FALSE(truncated.timeout_hit);
  // From the fourth read on the clock stands at 201 ms: the run ends at its third step.
  const LambdaRun over = label_search(setup, 1.0, testing::jumping_clock(3, std::chrono::milliseconds(201)));
  EXPECT_TRUE(over.timeout_hit);
  EXPECT_TRUE(over.surfaced.empty());
  EXPECT_EQ(over.elapsed_ms, 201u);
  // Two steps were finished before the stop, so there are more labels than the root but fewer than
  // in the full run.
  EXPECT_GT(over.labels_created, 1u);
  EXPECT_LT(over.labels_created, at_budget.labels_created);
}

TEST_F(TrimixSearch, ArenaHoldsOnlyLabelsAPathCanReach) {
  const SearchSetup setup = setup_with(input::FrontierConfig{});
  const LambdaRun run = label_search(setup, 2.5, testing::frozen_clock());
  ASSERT_FALSE(run.surfaced.empty());
  EXPECT_GT(run.labels_pruned, 0u);
  // A created label is either still stored or counted as pruned; this fails if packing drops a
  // survivor or leaves a pruned label behind.
  EXPECT_EQ(run.arena.size() + run.labels_pruned, run.labels_created);
  // Parents stay in front of their children after packing, so a walk back to the root ends. The
  // loop skips the root, whose parent is kNoParent.
  for (std::size_t i = 1; i < run.arena.size(); ++i) EXPECT_LT(run.arena[i].parent, i);
}

}  // namespace
}  // namespace benthorix::engine::hybrid
