/*
 * Feeds JSON texts to deserialize_ccr_setpoints and deserialize_setpoint_switch and compares the
 * outcome with a table of expected results. Rows that should read go through read_ok and are
 * compared as values, while rows that should fail go through read_message and are compared with
 * the exact error text. The failure rows therefore also pin which error is reported when an input
 * is wrong in two ways.
 */
#include "engine/input/ccr_setpoint.hpp"

#include <gtest/gtest.h>

#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

// The object and array forms must give equal values, and the list is kept as written rather than
// sorted: switch depths 30, 6, 21 come back in that order. Values are not range-checked here, so 5
// bar and a switch time of -1 read as they stand, and the unknown key "note" is ignored.
TEST(CcrSetpoints, ReadsInTheGivenOrder) {
  using List = std::vector<CcrSetpoint>;
  struct Case {
    const char* json;
    List setpoints;
  };
  const Case cases[] = {
      {"[]", {}},
      {R"([{"ppo2Bar": 1.3, "switch": {"type": "atDepth", "value": 21}}])", {{1.3, SetpointSwitch::at_depth(21)}}},
      {R"([[1.3, ["atDepth", 21]]])", {{1.3, SetpointSwitch::at_depth(21)}}},
      {R"([{"ppo2Bar": 1.2, "switch": {"type": {"atTime": null}, "value": 40, "note": "x"}}])",
       {{1.2, SetpointSwitch::at_time(40)}}},
      {R"([[0.7, ["atDepth", 30]], [1.3, ["atDepth", 6]], [1.6, {"type": "atDepth", "value": 21}]])",
       {{0.7, SetpointSwitch::at_depth(30)}, {1.3, SetpointSwitch::at_depth(6)}, {1.6, SetpointSwitch::at_depth(21)}}},
      {R"([{"ppo2Bar": 5, "switch": ["atTime", -1]}])", {{5.0, SetpointSwitch::at_time(-1)}}},
  };
  // EXPECT does not stop the loop, so the streamed JSON text is what tells a failing row from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(read_ok<deserialize_ccr_setpoints>(c.json), c.setpoints) << c.json;
}

TEST(CcrSetpoints, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The row with a one-element switch and a surplus third element reports the switch's length 1,
  // not the outer length 3: elements are read before the surplus is counted.
  const Case cases[] = {
      {"null", "invalid type: null, expected a sequence"},
      {"[{}]", "missing field `ppo2Bar`"},
      {R"([{"ppo2Bar": 1.3}])", "missing field `switch`"},
      {"[[1.3]]", "invalid length 1, expected struct CcrSetpoint with 2 elements"},
      {R"([[1.3, ["atDepth", 21], 0]])", "invalid length 3, expected fewer elements in array"},
      {R"([[1.3, ["atDepth"], 0]])", "invalid length 1, expected adjacently tagged enum SetpointSwitch"},
      {R"(["x"])", "invalid type: string \"x\", expected struct CcrSetpoint"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<deserialize_ccr_setpoints>(c.json), c.message) << c.json;
}

TEST(SetpointSwitch, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The two forms treat the tag differently. In an object it may also be a one-key object with a
  // null payload, whereas in an array it must be a string, so [{"atDepth": null}, 21] fails. The
  // tag is judged before the value, so "AtDepth" with value "x" reports the variant, and
  // ["atTime", "40", 1] reports the string before the length.
  const Case cases[] = {
      {R"({"type": "atDepth"})", "missing field `value`"},
      {R"({"value": 21})", "missing field `type`"},
      {R"({"type": "atdepth", "value": 21})", "unknown variant `atdepth`, expected `atDepth` or `atTime`"},
      {R"({"type": "AtDepth", "value": "x"})", "unknown variant `AtDepth`, expected `atDepth` or `atTime`"},
      {R"({"type": "atDepth", "value": "21"})", "invalid type: string \"21\", expected f64"},
      {R"({"type": "atDepth", "value": null})", "invalid type: null, expected f64"},
      {R"({"type": {"atDepth": 1}, "value": 21})", "invalid type: integer `1`, expected unit"},
      {R"({"type": {}, "value": 21})", "invalid value: map, expected map with a single key"},
      {R"({"type": 0, "value": 21})", "invalid type: integer `0`, expected string or map"},
      {R"([0, 21])", "invalid type: integer `0`, expected variant identifier"},
      {R"([{"atDepth": null}, 21])", "invalid type: map, expected variant identifier"},
      {R"(["atSurface", 21])", "unknown variant `atSurface`, expected `atDepth` or `atTime`"},
      {"[]", "invalid length 0, expected adjacently tagged enum SetpointSwitch"},
      {R"(["atTime"])", "invalid length 1, expected adjacently tagged enum SetpointSwitch"},
      {R"(["atTime", 40, 1])", "invalid length 3, expected fewer elements in array"},
      {R"(["atTime", "40", 1])", "invalid type: string \"40\", expected f64"},
      {"21", "invalid type: integer `21`, expected adjacently tagged enum SetpointSwitch"},
      {"null", "invalid type: null, expected adjacently tagged enum SetpointSwitch"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<deserialize_setpoint_switch>(c.json), c.message) << c.json;
}

}  // namespace
}  // namespace benthorix::engine::input
