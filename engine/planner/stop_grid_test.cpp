/*
 * Checks the grid functions against tables of cases, mostly on a 3 m grid. Single roundings are
 * compared directly, while whole ascents are built by feeding the result of next_stop_depth back
 * in as the next depth.
 */
#include "engine/planner/stop_grid.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace benthorix::engine::planner {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(StopGrid, FirstStopRoundsTheModelCeilingUpToTheGrid) {
  struct Case {
    std::optional<double> ceiling_m;
    double increment_m;
    double expected_m;
  };
  const Case cases[] = {
      {std::nullopt, 3.0, 0.0}, {0.0, 3.0, 0.0},  {0.05, 3.0, 3.0},  {10.2, 3.0, 12.0},
      {12.0, 3.0, 12.0},        {7.5, 5.0, 10.0}, {kInf, 3.0, 0.0},  {kNaN, 3.0, 0.0},
  };
  for (const auto& c : cases) {
    // A missing ceiling prints as -1 in the failure message.
    EXPECT_EQ(first_stop_depth(c.ceiling_m, c.increment_m), c.expected_m) << c.ceiling_m.value_or(-1.0);
  }
}

TEST(StopGrid, RequiredStopCutsToDecimetresBeforeRoundingUp) {
  struct Case {
    double ceiling_m;
    double expected_m;
  };
  const Case cases[] = {
      {9.05, 9.0},  // cut to 9.0, already on the grid
      {9.1, 12.0}, {0.09, 0.0}, {0.1, 3.0}, {0.0, 0.0}, {-2.0, 0.0}, {kNaN, 0.0}, {kInf, 0.0}, {20.99, 21.0},
  };
  for (const auto& c : cases) EXPECT_EQ(required_stop_depth(c.ceiling_m, 3.0), c.expected_m) << c.ceiling_m;
}

// Collects the depths visited, leaving out the start and including the one that ends the walk.
std::vector<double> walk(double from_m, double target_m, bool is_final, double increment_m, double last_m) {
  std::vector<double> depths;
  double depth = from_m;
  // The cap of 100 depths ends the walk even if a step stops moving upward.
  while (depth > target_m + kDepthToleranceM && depths.size() < 100) {
    depth = next_stop_depth(depth, target_m, is_final, increment_m, last_m);
    depths.push_back(depth);
  }
  return depths;
}

TEST(StopGrid, WalksTheGridToTheSurfaceOrTheTarget) {
  struct Case {
    double from_m;
    double target_m;
    bool is_final;
    double last_m;
    std::vector<double> expected;
  };
  // With the last stop at 4 m, the step from 6 m would reach 3 m on the grid, so it halts at 4 m
  // and then surfaces.
  const Case cases[] = {
      {18.0, 0.0, true, 3.0, {15, 12, 9, 6, 3, 0}},
      {16.5, 0.0, true, 3.0, {15, 12, 9, 6, 3, 0}},
      {18.0, 0.0, true, 6.0, {15, 12, 9, 6, 0}},
      {12.0, 0.0, true, 4.0, {9, 6, 4, 0}},
      {3.0, 0.0, true, 0.1, {0.1, 0}},
      {30.0, 20.0, false, 3.0, {27, 24, 21, 20}},
      {6.0, 0.0, false, 6.0, {3, 0}},  // an intermediate ascent ignores the last-stop rule
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.from_m, c.target_m, c.is_final, 3.0, c.last_m), c.expected) << c.from_m;
  // A NaN target would end the loop in walk at once, so the step is called directly here.
  EXPECT_EQ(next_stop_depth(9.0, kNaN, false, 3.0, 3.0), 6.0);
  EXPECT_EQ(next_stop_depth(0.0, -5.0, false, 3.0, 3.0), 0.0);
}

TEST(StopGrid, DiluentChangeDepthsMoveDownOntoTheGrid) {
  struct Case {
    double depth_m;
    double expected_m;
  };
  // 20.9999999999 lies within 1e-9 of 21, so it lands on 21 instead of dropping to 18.
  const Case cases[] = {{20.0, 18.0}, {21.0, 21.0}, {20.9999999999, 21.0}, {0.0, 0.0}, {-3.0, 0.0}, {kNaN, 0.0}, {kInf, 0.0}};
  for (const auto& c : cases) EXPECT_EQ(grid_depth_at_or_above(c.depth_m, 3.0), c.expected_m) << c.depth_m;
}

}  // namespace
}  // namespace benthorix::engine::planner
