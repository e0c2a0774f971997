#include "engine/planner/gradient_factor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace benthorix::engine::planner {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GradientFactor, SanitisesNonFiniteAndOutOfRangeValues) {
  struct Case {
    double gf;
    double expected;
  };
  const Case cases[] = {
      {0.0, std::numeric_limits<double>::min()},
      {-0.5, std::numeric_limits<double>::min()},
      {3.0, 2.0},
      {2.0, 2.0},
      {kNaN, 1.0},
      {kInf, 1.0},
      {-kInf, 1.0},
      {0.3, 0.3},
      {0.85, 0.85},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_gradient_factor(c.gf), c.expected) << c.gf;
}

TEST(GradientFactor, RunsFromLowAtTheFirstStopToHighAtTheSurface) {
  struct Case {
    double depth_m;
    double first_stop_m;
    double expected;
  };
  const Case cases[] = {
      {12.0, 12.0, 0.3},   // at the first stop
      {30.0, 12.0, 0.3},   // deeper than the first stop: held at gf low
      {6.0, 12.0, 0.55},   // half way
      {0.0, 12.0, 0.8},    // surface
      {-1.0, 12.0, 0.8},   // above the surface: held at gf high
      {9.0, 0.0, 0.8},     // no first stop: gf high throughout
      {9.0, -3.0, 0.8},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(gradient_factor_at_depth(c.depth_m, c.first_stop_m, 0.3, 0.8), c.expected, 1e-15)
        << c.depth_m << " " << c.first_stop_m;
  }
  EXPECT_EQ(gradient_factor_at_depth(kNaN, 12.0, 0.3, 0.8), 1.0);
  EXPECT_EQ(gradient_factor_at_depth(6.0, 12.0, 0.0, 0.0), std::numeric_limits<double>::min());
}

}  // namespace
}  // namespace benthorix::engine::planner
