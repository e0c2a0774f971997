/*
 * Tests the list of ascent stops against expected depths written out or built from grid pieces,
 * and the collection of switch depths from gases. The table covers how the grid, the start, the
 * extra depths and the last stop are merged, and how odd input is replaced. A separate case covers
 * depths so large that subtracting the increment changes nothing.
 */
#include "engine/hybrid/stop_depths.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace benthorix::engine::hybrid {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both ends are included when bottom lies on the grid. The step must be positive, or the loop
// would not end.
std::vector<double> grid_from(double top, double bottom, double step) {
  std::vector<double> depths;
  for (double d = top; d >= bottom; d -= step) depths.push_back(d);
  return depths;
}

std::vector<double> concat(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(StopDepthList, Table) {
  struct Case {
    const char* what;
    double start, last_stop, increment;
    std::vector<double> extra;
    std::vector<double> expected;
  };
  // A start of 21.05 rounds up to 24; 21 then lies within 0.1 m of the deeper 21.05 and is
  // dropped. With start 10 and last stop 20 the grid top is 12, so the grid loop adds nothing; 12
  // comes from capping the last stop, giving 12, 10, 0. A 4 m switch stays even though it is
  // shallower than the 6 m last stop.
  const Case cases[] = {
      {"an off-grid start begins at the grid depth below it", 20.5, 3, 3, {},
       {21, 20.5, 18, 15, 12, 9, 6, 3, 0}},
      {"40 m starts at 42 m", 40, 3, 3, {}, concat({42, 40}, concat(grid_from(39, 3, 3), {0}))},
      {"an on-grid start", 30, 3, 3, {}, concat(grid_from(30, 3, 3), {0})},
      {"a last stop of 6 m", 30, 6, 3, {}, concat(grid_from(30, 6, 3), {0})},
      {"a 4 m switch", 30, 6, 3, {4}, concat(grid_from(30, 6, 3), {4, 0})},
      {"switch depths deeper than the start or within 0.1 m below a stop are dropped", 30, 3, 3, {20.95, 35, 0, -2},
       concat(grid_from(30, 3, 3), {0})},
      {"a switch depth within 0.1 m above a stop takes its place", 30, 3, 3, {21.05},
       concat({30, 27, 24, 21.05}, concat(grid_from(18, 3, 3), {0}))},
      {"a switch between stops", 30, 3, 3, {22.5}, {30, 27, 24, 22.5, 21, 18, 15, 12, 9, 6, 3, 0}},
      {"a last stop of 0 ends the grid at 0", 9, 0, 3, {}, {9, 6, 3, 0}},
      {"a start at the surface", 0, 3, 3, {}, {0}},
      {"a start that is not a number", kNaN, 3, 3, {}, {0}},
      {"a negative start", -5, 3, 3, {}, {0}},
      {"an infinite start", kInf, 3, 3, {}, {0}},
      {"an increment below 1 m counts as 1 m", 4, 0, 0.2, {}, {4, 3, 2, 1, 0}},
      {"an increment that is not a number counts as 1 m", 3, 0, kNaN, {}, {3, 2, 1, 0}},
      {"an infinite increment counts as 3 m", 7, 3, kInf, {}, {9, 7, 6, 3, 0}},
      {"a last stop that is not a number counts as 0", 6, kNaN, 3, {}, {6, 3, 0}},
      {"a start within 0.1 m above a grid depth replaces it", 21.05, 3, 3, {},
       concat({24, 21.05}, concat(grid_from(18, 3, 3), {0}))},
      {"a start within 0.1 m below a grid depth is that depth", 20.95, 3, 3, {}, concat(grid_from(21, 3, 3), {0})},
      {"a shallow start", 2, 3, 3, {}, {3, 2, 0}},
      {"a last stop deeper than the start", 10, 20, 3, {}, {12, 10, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(stop_depth_list(c.start, c.last_stop, c.increment, c.extra), ::testing::ElementsAreArray(c.expected))
        << c.what;
  }
}

TEST(StopDepthList, HugeDepthsEndTheGridWhereTheStepNoLongerCounts) {
  // 1e17 − 3 rounds back to 1e17: the grid stops there instead of looping.
  const std::vector<double> depths = stop_depth_list(1e17, 3, 3, {});
  // Doubles near 1e17 are 16 apart, so the grid yields one entry. The start may add a second if
  // rounding moved the grid top, and the last stop and 0 make four at most.
  ASSERT_LE(depths.size(), 4u);
  EXPECT_GE(depths.front(), 1e17);
  EXPECT_EQ(depths[depths.size() - 2], 3.0);
  EXPECT_EQ(depths.back(), 0.0);
}

TEST(CollectSwitchDepths, ExplicitDepthsAboveZeroInGasOrder) {
  // Position 1 keeps no switch depth, so the unset, zero and negative values are all seen to be
  // skipped.
  std::vector<gas::ResolvedGas> gases(5);
  gases[0].switch_depth_m = 6.0;
  gases[2].switch_depth_m = 0.0;
  gases[3].switch_depth_m = 21.0;
  gases[4].switch_depth_m = -3.0;
  EXPECT_THAT(collect_switch_depths(gases), ::testing::ElementsAre(6.0, 21.0));
  EXPECT_TRUE(collect_switch_depths({}).empty());
}

}  // namespace
}  // namespace benthorix::engine::hybrid
