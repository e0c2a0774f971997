#include "engine/core/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace benthorix::engine::core {
namespace {

TEST(FormatNumber, CoversEveryForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {30.0, "30.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e-5, "1e-5"},
      {0.0001, "0.0001"},
      {9999999999999998.0, "9999999999999998.0"},
      {-45.0, "-45.0"},
      {1e15, "1000000000000000.0"},
      {9007199254740991.0, "9007199254740991.0"},
      {9007199254740994.0, "9007199254740994.0"},
      {0.4, "0.4"},
      {3.5, "3.5"},
      {-12.25, "-12.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {2.5e-7, "2.5e-7"},
      {-3e20, "-3e20"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.text;
}

TEST(FormatNumber, ReadsBackToTheSameDouble) {
  for (double v : {0.1, 1.0 / 3.0, 4.02880487, 1e-4, 9.99e15, 1.0000000000000002}) {
    EXPECT_EQ(std::stod(format_number(v)), v);
  }
}

}  // namespace
}  // namespace benthorix::engine::core
