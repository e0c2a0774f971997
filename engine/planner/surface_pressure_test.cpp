/*
 * Runs one table through the clamp: values in range pass unchanged, 2.0 falls to 1.1, and 0.1 and
 * even -1.0 rise to 0.3, since a negative pressure is still finite. NaN and infinity give the
 * default.
 */
#include "engine/planner/surface_pressure.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace benthorix::engine::planner {
namespace {

TEST(ModelSurfacePressure, ClampsToTheModelRangeAndDefaultsWhenNotFinite) {
  struct Case {
    double surface_bar;
    double expected;
  };
  const Case cases[] = {
      {1.01325, 1.01325},
      {0.8, 0.8},
      {2.0, 1.1},
      {0.1, 0.3},
      {-1.0, 0.3},
      {std::numeric_limits<double>::quiet_NaN(), 1.01325},
      {std::numeric_limits<double>::infinity(), 1.01325},
  };
  for (const auto& c : cases) EXPECT_EQ(model_surface_pressure(c.surface_bar), c.expected) << c.surface_bar;
}

}  // namespace
}  // namespace benthorix::engine::planner
