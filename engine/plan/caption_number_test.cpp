/*
 * Two table-driven tests check caption text and upward rounding, with cases on both sides of each
 * branch and tolerance.
 */
#include "engine/plan/caption_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace benthorix::engine::plan {
namespace {

TEST(CaptionNumber, WholeOrOneDecimal) {
  struct Case {
    double value;
    std::string text;
  };
  // -1e-10 rounds to a negative zero and must print without a sign. 199.96 is no whole number, so
  // it keeps its decimal as "200.0".
  const Case cases[] = {
      {21.0, "21"}, {6.1, "6.1"}, {21.0000000001, "21"}, {-0.0, "0"}, {-1e-10, "0"},
      {1.5, "1.5"}, {2.26, "2.3"}, {199.96, "200.0"}, {std::numeric_limits<double>::infinity(), "inf"},
      {-3.0, "-3"}, {4503599627370497.0, "4503599627370497"}, {1e20, "100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(caption_number(c.value), c.text) << c.value;
}

TEST(RoundUpToTenth, RoundsUpAndZeroesTinyValues) {
  struct Case {
    double value;
    double rounded;
  };
  // 6.01 gives ceil(60.1 - 1e-9) = 61, so 6.1.
  const Case cases[] = {{6.01, 6.1}, {21.0, 21.0}, {1e-6, 0.0}, {-3.0, 0.0}, {std::nan(""), 0.0}, {29.99, 30.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(round_up_to_tenth(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace benthorix::engine::plan
