#include "engine/input/descent_segment.hpp"

#include <gtest/gtest.h>

#include "engine/input/ascent_rates.hpp"

namespace benthorix::engine::input {
namespace {

TEST(PlanInputDefaults, DescentAndAscent) {
  const auto descent = default_descent_segments();
  ASSERT_EQ(descent.size(), 1u);
  EXPECT_EQ(descent[0], (DescentSegment{std::nullopt, 20.0}));
  EXPECT_EQ(default_ascent_rates(), (AscentRates{9.0, 3.0, 1.0}));
}

}  // namespace
}  // namespace benthorix::engine::input
