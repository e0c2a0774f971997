/*
 * Pins down the gas readers in both JSON forms: which members may be missing, null or left off,
 * and the exact error text for input that is refused. The tests build an expected PlannedGas or
 * message and compare it with what read_ok or read_message returns. Because messages are compared
 * whole, a change of wording in the shared error code shows up here.
 */
#include "engine/input/planned_gas.hpp"

#include <gtest/gtest.h>

#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

// Sets just the three required members. The others keep their initialisers, so a test names only
// what it expects to differ.
PlannedGas gas(double o2, double he, GasUseType use) {
  PlannedGas g;
  g.o2_percent = o2;
  g.he_percent = he;
  g.use_type = use;
  return g;
}

TEST(PlannedGasReader, ObjectFormWithDefaults) {
  // The whole record is compared, which also checks the defaults of the ten keys that are not
  // given.
  EXPECT_EQ(read_ok<deserialize_planned_gas>(R"({"o2Percent": 32, "hePercent": 0, "useType": "BottomGas"})"),
            gas(32, 0, GasUseType::BottomGas));

  // Gives each member a value other than its default, so a row bound to the wrong member would
  // break the comparison.
  PlannedGas full = gas(21, 35, GasUseType::DiluentBailout);
  full.id = "g1";
  full.switch_depth_m = 21.0;
  full.tank_size_l = 11.1;
  full.working_pressure_bar = 207.0;
  full.color = "#0af";
  full.volume_multiplier = 2.0;
  full.max_ppo2 = 1.3;
  full.limits_oc = GasCircuitLimits{1.4, std::nullopt};
  full.limits_ccr = GasCircuitLimits{1.2, 40.0};
  full.offboard_diluent = true;
  // Mixes the accepted forms in one gas: useType as an object with a null value, one limits record
  // as an object and the other as an array. The unknown key matches no table row and is passed
  // over.
  EXPECT_EQ(read_ok<deserialize_planned_gas>(R"({
      "id": "g1", "o2Percent": 21, "hePercent": 35, "switchDepthM": 21, "useType": {"DiluentBailout": null},
      "tankSizeL": 11.1, "workingPressureBar": 207, "color": "#0af", "volumeMultiplier": 2, "maxPpo2": 1.3,
      "limitsOc": {"maxPpo2": 1.4, "switchDepthM": null}, "limitsCcr": [1.2, 40], "offboardDiluent": true,
      "unknownKey": [1, 2, 3]})"),
            full);
}

TEST(PlannedGasReader, NullsAndLimits) {
  // An explicit null on an optional field must equal leaving the key out, so the result is the
  // plain three-member gas.
  const PlannedGas nulls = read_ok<deserialize_planned_gas>(
      R"({"o2Percent": 50, "hePercent": 0, "useType": "DecoGas", "switchDepthM": null, "tankSizeL": null,
          "workingPressureBar": null, "color": null, "maxPpo2": null, "id": null, "limitsOc": null})");
  EXPECT_EQ(nulls, gas(50, 0, GasUseType::DecoGas));

  // Unlike null, an empty object or array counts as a limits record that is there.
  const PlannedGas empty_limits = read_ok<deserialize_planned_gas>(
      R"({"o2Percent": 50, "hePercent": 0, "useType": "DecoGas", "limitsOc": {}, "limitsCcr": []})");
  // An optional without a value never equals a GasCircuitLimits, so these checks also prove that
  // the records are present.
  EXPECT_EQ(empty_limits.limits_oc, GasCircuitLimits{});
  EXPECT_EQ(empty_limits.limits_ccr, GasCircuitLimits{});
}

TEST(PlannedGasReader, ArrayForm) {
  PlannedGas air = gas(21, 0, GasUseType::BottomGas);
  air.tank_size_l = 12.0;
  air.working_pressure_bar = 232.0;
  // Eight elements is the shortest array accepted: the last null stands for color at index 7,
  // which may be null but not left off. Indexes 8 to 12 are absent and keep their defaults.
  EXPECT_EQ(read_ok<deserialize_planned_gas>(R"([null, 21, 0, null, "BottomGas", 12, 232, null])"), air);
  air.volume_multiplier = 2.0;
  air.offboard_diluent = true;
  // All thirteen positions are given here. Index 8 sets the multiplier to 2 and index 12 sets
  // offboardDiluent, with nulls holding the places between.
  EXPECT_EQ(read_ok<deserialize_planned_gas>(
                R"([null, 21, 0, null, "BottomGas", 12, 232, null, 2, null, null, null, true])"),
            air);
}

TEST(PlannedGasReader, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Where an input has several faults, the expected message shows which one is met first. A bad
  // o2Percent wins over a missing hePercent because missing keys are looked for after the present
  // ones are read. The empty array reports length 1, not 0: id at index 0 may be left off, and
  // o2Percent at index 1 is the first that may not.
  const Case cases[] = {
      {R"({"o2Percent": 32, "hePercent": 0})", "missing field `useType`"},
      {R"({"o2Percent": 32})", "missing field `hePercent`"},
      {"{}", "missing field `o2Percent`"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": "bottomGas"})",
       "unknown variant `bottomGas`, expected one of `BottomGas`, `DecoGas`, `TravelGas`, `OcBailout`, "
       "`CcrDiluent`, `DiluentBailout`, `CcrOxygen`"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": null})", "invalid type: null, expected string or map"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "volumeMultiplier": null})",
       "invalid type: null, expected f64"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "offboardDiluent": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "color": 5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "limitsCcr": [1.2, 40, 0]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "limitsOc": "x"})",
       "invalid type: string \"x\", expected struct GasCircuitLimits"},
      {R"({"o2Percent": "32", "useType": 5})", "invalid type: string \"32\", expected f64"},
      {R"([null, 21, 0, null, "BottomGas", 12, 232])",
       "invalid length 7, expected struct PlannedGas with 13 elements"},
      {"[]", "invalid length 1, expected struct PlannedGas with 13 elements"},
      {R"([null, 21, 0, null, "BottomGas", 12, 232, null, 1, null, null, null, false, 0])",
       "invalid length 14, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct PlannedGas"},
  };
  // A read that succeeds yields an empty message and so fails the comparison too. The JSON is
  // printed to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(read_message<deserialize_planned_gas>(c.json), c.message) << c.json;
}

TEST(PlannedGasesReader, ListOfGases) {
  EXPECT_TRUE(read_ok<deserialize_planned_gases>("[]").empty());
  const auto gases = read_ok<deserialize_planned_gases>(
      R"([{"o2Percent": 21, "hePercent": 35, "useType": "BottomGas"}, [null, 50, 0, 21, "DecoGas", null, null, null]])");
  // Asserts rather than expects, so that a short list ends the test before gases[1] is accessed.
  ASSERT_EQ(gases.size(), 2u);
  EXPECT_EQ(gases[1].switch_depth_m, 21.0);
  // Null is refused as a list, though an empty array is fine.
  EXPECT_EQ(read_message<deserialize_planned_gases>("null"), "invalid type: null, expected a sequence");
  // One bad element fails the whole list, and the message does not say which element it was.
  EXPECT_EQ(read_message<deserialize_planned_gases>(R"([{"o2Percent": 21, "hePercent": 0, "useType": "BottomGas"}, 5])"),
            "invalid type: integer `5`, expected struct PlannedGas");
}

}  // namespace
}  // namespace benthorix::engine::input
