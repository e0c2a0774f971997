/*
 * Checks fixed-point formatting over a table of ties, zero, a large value and non-finite values.
 */
#include "engine/plan/message_number.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace benthorix::engine::plan {
namespace {

TEST(FixedNumber, RoundsTheBinaryValueWithFixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // 42.5 and 43.5 are exact in binary, so they are true ties; 1e20 must come out in full, without
  // an exponent.
  const Case cases[] = {
      {1.734, 2, "1.73"},  {1.6, 1, "1.6"},   {1.6, 2, "1.60"},     {42.5, 0, "42"},  // ties go to even
      {43.5, 0, "44"},     {2.675, 2, "2.67"},  // 2.675 is stored just below the tie
      {0.0, 0, "0"},       {1e20, 0, "100000000000000000000"},
      {NAN, 2, "NaN"},     {INFINITY, 0, "inf"}, {-INFINITY, 1, "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed_number(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
