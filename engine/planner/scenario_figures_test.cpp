/*
 * Checks the upward rounding of depths to 0.1 m.
 */
#include "engine/planner/scenario_figures.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::planner {
namespace {

TEST(RoundDepthUpToTenth, RoundsUpWithATolerance) {
  struct Case {
    double depth_m;
    double expected_m;
  };
  // 0.0000005 lies under the 1e-6 cutoff and gives 0, while 9.05 goes up from 90.5 to 91 tenths.
  const Case cases[] = {
      {20.0, 20.0}, {20.01, 20.1}, {0.0000005, 0.0}, {0.0, 0.0}, {-3.0, 0.0}, {21.0, 21.0}, {9.05, 9.1}, {0.1, 0.1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(round_depth_up_to_tenth(c.depth_m), c.expected_m) << c.depth_m;
}

}  // namespace
}  // namespace benthorix::engine::planner
