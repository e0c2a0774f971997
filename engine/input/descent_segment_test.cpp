/*
 * Checks the default descent and runs JSON texts through deserialize_descent_segments, comparing
 * the resulting list or the exact error text. The default is tested apart from the reader, because
 * an empty JSON array reads as an empty list and is not replaced by the default leg.
 */
#include "engine/input/descent_segment.hpp"

#include <gtest/gtest.h>

#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

TEST(DescentSegments, DefaultIsOneLegAtTwentyMetresPerMinute) {
  const auto descent = default_descent_segments();
  ASSERT_EQ(descent.size(), 1u);
  EXPECT_EQ(descent[0], (DescentSegment{std::nullopt, 20.0}));
}

// A missing "toDepthM" and a null one both give an absent depth. Rates are not range-checked, so
// -3 is kept.
TEST(DescentSegments, Reads) {
  using List = std::vector<DescentSegment>;
  struct Case {
    const char* json;
    List segments;
  };
  const Case cases[] = {
      {"[]", {}},
      {R"([{"rateMPerMin": 18}])", {{std::nullopt, 18.0}}},
      {R"([{"rateMPerMin": 18, "toDepthM": null, "other": "x"}])", {{std::nullopt, 18.0}}},
      {R"([[21, 18], [null, 20.0]])", {{21.0, 18.0}, {std::nullopt, 20.0}}},
      {R"([{"toDepthM": 21, "rateMPerMin": 18}, {"rateMPerMin": -3}])", {{21.0, 18.0}, {std::nullopt, -3.0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ok<deserialize_descent_segments>(c.json), c.segments) << c.json;
}

TEST(DescentSegments, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Several rows fix the order of checks. [["x"]] is both mistyped and too short, and the type is
  // reported because the first element is read before the second is missed. In the last row the
  // null rate of the second segment ends the read, so the string after it is not reported.
  const Case cases[] = {
      {"null", "invalid type: null, expected a sequence"},
      {R"([{"toDepthM": 21}])", "missing field `rateMPerMin`"},
      {"[[21]]", "invalid length 1, expected struct DescentSegment with 2 elements"},
      {"[[]]", "invalid length 0, expected struct DescentSegment with 2 elements"},
      {"[[21, 18, 3]]", "invalid length 3, expected fewer elements in array"},
      {R"([["x"]])", "invalid type: string \"x\", expected f64"},
      {R"(["down"])", "invalid type: string \"down\", expected struct DescentSegment"},
      {R"([[21, 18], {"rateMPerMin": null}, "never looked at"])", "invalid type: null, expected f64"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<deserialize_descent_segments>(c.json), c.message) << c.json;
}

}  // namespace
}  // namespace benthorix::engine::input
