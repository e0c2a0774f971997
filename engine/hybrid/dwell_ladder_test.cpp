/*
 * Compares whole ladders with hand-written lists, including zero settings and very large ones, and
 * bounds the length of a long one.
 */
#include "engine/hybrid/dwell_ladder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>


namespace benthorix::engine::hybrid {
namespace {

std::vector<double> seconds_of(const std::vector<core::DwellSeconds>& ladder) {
  std::vector<double> seconds;
  for (const core::DwellSeconds& dwell : ladder) seconds.push_back(dwell.value());
  return seconds;
}

TEST(DwellLadder, Table) {
  struct Case {
    std::uint32_t step_s, max_s;
    std::vector<double> expected;
  };
  // For 60 and 300, the dwell 180 grows to 270, rounds up to 300 and is kept because the limit is
  // inclusive. In the last case 1.5 times 4e9 does not fit in 32 bits, so the growth must be
  // computed in double.
  const Case cases[] = {
      {30, 3600, {0, 30, 60, 90, 150, 240, 360, 540, 810, 1230, 1860, 2790}},
      {0, 3600, {0}},
      {30, 0, {0}},
      {0, 0, {0}},
      {30, 30, {0, 30}},
      {60, 300, {0, 60, 120, 180, 300}},
      {1, 10, {0, 1, 2, 3, 5, 8}},
      {4000000000u, 4000000000u, {0, 4e9}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(seconds_of(dwell_ladder(c.step_s, c.max_s)), ::testing::ElementsAreArray(c.expected))
        << c.step_s << " " << c.max_s;
  }
  // The longest dwell the frontier limits allow, in 1 s steps, stays a short ladder.
  EXPECT_LT(dwell_ladder(1, 86400).size(), 40u);
}

}  // namespace
}  // namespace benthorix::engine::hybrid
