/*
 * Tests the default ascent rates, both accepted JSON forms and the exact wording of read errors.
 */
#include "engine/input/ascent_rates.hpp"

#include <gtest/gtest.h>

#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

TEST(AscentRates, DefaultAndForms) {
  EXPECT_EQ(default_ascent_rates(), (AscentRates{9.0, 3.0, 1.0}));
  // Unlike the defaults, 10 and 0.5 show that the values come from the text; the unknown key is
  // ignored.
  EXPECT_EQ(read_ok<deserialize_ascent_rates>(
                R"({"maxDepthToFirstStop": 10, "betweenStops": 3, "lastStopToSurface": 0.5, "extra": 1})"),
            (AscentRates{10.0, 3.0, 0.5}));
  EXPECT_EQ(read_ok<deserialize_ascent_rates>("[9, 3, 1]"), (AscentRates{9.0, 3.0, 1.0}));
}

TEST(AscentRates, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Fields are judged in table order: with two missing, the first is named. In [9, "3"] the bad
  // second element is reported before the missing third is noticed.
  const Case cases[] = {
      {R"({"maxDepthToFirstStop": 9, "betweenStops": 3})", "missing field `lastStopToSurface`"},
      {R"({"maxDepthToFirstStop": 9})", "missing field `betweenStops`"},
      {"null", "invalid type: null, expected struct AscentRates"},
      {"[9, 3]", "invalid length 2, expected struct AscentRates with 3 elements"},
      {"[9, 3, 1, 1]", "invalid length 4, expected fewer elements in array"},
      {R"([9, "3"])", "invalid type: string \"3\", expected f64"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<deserialize_ascent_rates>(c.json), c.message) << c.json;
}

}  // namespace
}  // namespace benthorix::engine::input
