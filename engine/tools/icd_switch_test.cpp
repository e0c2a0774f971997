/*
 * Checks the switch reader, the result writer and the rule-set reader together with the core's
 * check, mostly by comparing exact JSON text or exact error messages. Inputs go in as literals in
 * object or array form, pass through the reader and the core, and come back as JSON or as a
 * message. Two tests look at the violations of chosen switches, and two run tables of accepted and
 * refused input. The expected figures rest on the default rule set, so changing a default changes
 * results here.
 */
#include "engine/tools/icd_switch.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/input/icd_check_config.hpp"

namespace benthorix::engine::tools {
namespace {

using nlohmann::json;

// Runs the whole path from text to text: parse, read, judge, write. A refused input comes back as
// "read error: ..." so that a failed comparison shows the reason.
std::string check(const char* switch_json, const input::IcdCheckConfig& rules = input::default_icd_check_config()) {
  const auto read = deserialize_icd_switch_input(json::parse(switch_json));
  if (!read) return "read error: " + read.error().message;
  return core::write_json(icd_switch_result_json(core::check_icd_switch(*read, rules)));
}

TEST(IcdCheckSwitch, TrimixToNitroxBreaksThreeRulesInOrder) {
  // Gases are [oxygen, helium] in percent and nitrogen is the rest: 37 % before and 50 % after.
  // The rise of 13 points stays under the default 20, and at about 3.12 bar it is some 0.41 bar,
  // under the default 0.5. That is why neither nitrogen rule is among the three violations.
  const auto read = deserialize_icd_switch_input(json::parse(R"([[18, 45], [50, 0], 21, null])"));
  ASSERT_TRUE(read.has_value());
  const auto result = core::check_icd_switch(*read, input::default_icd_check_config());
  EXPECT_FALSE(result.safe);
  ASSERT_EQ(result.violations.size(), 3u);
  const auto& he = std::get<core::HeFractionDecreaseTooLarge>(result.violations[0]);
  EXPECT_EQ(he.actual_pct, 45.0);
  EXPECT_EQ(he.limit_pct, 15.0);
  const auto& pphe = std::get<core::PpHeDecreaseTooLarge>(result.violations[1]);
  // The helium share falls from 45 % to 0, so the drop is 0.45 times the ambient pressure at 21 m,
  // about 3.124 bar.
  EXPECT_NEAR(pphe.actual_bar, 1.4059, 5e-5);
  EXPECT_EQ(pphe.limit_bar, 0.5);
  const auto& ead = std::get<core::EadMismatch>(result.violations[2]);
  EXPECT_DOUBLE_EQ(ead.from_ead_m, 4.5);
  EXPECT_DOUBLE_EQ(ead.to_ead_m, 9.6);
  // The figures agree as 9.6 - 4.5 = 5.1. The difference gets a tolerance because these decimals
  // have no exact binary form.
  EXPECT_NEAR(ead.diff_m, 5.1, 1e-9);

  // The same switch in object form, with ceilingM left out. The expected pieces break off inside a
  // number (1.405 and 5.), so trailing digits do not matter while key order and spelling do.
  const std::string text = check(R"({"fromGas": [18, 45], "toGas": [50, 0], "depthM": 21})");
  EXPECT_TRUE(text.starts_with(R"({"safe":false,"violations":[{"kind":"heFractionDecreaseTooLarge","actualPct":45.0,)"
                               R"("limitPct":15.0},{"kind":"ppHeDecreaseTooLarge","actualBar":1.405)"))
      << text;
  EXPECT_NE(text.find(R"(,"limitBar":0.5},{"kind":"eadMismatch","fromEadM":4.5,"toEadM":9.6,"diffM":5.)"),
            std::string::npos)
      << text;
}

TEST(IcdCheckSwitch, CeilingRuleAndSkippedChecks) {
  const std::string with_ceiling = check(R"({"fromGas": [18, 45], "toGas": [50, 0], "depthM": 21, "ceilingM": 21})");
  // Reads the written text back and keeps the kinds in their order. A "read error" text is not
  // JSON, so a refused input throws here and cannot pass for an empty list.
  const auto kinds = [](const std::string& text) {
    std::vector<std::string> names;
    const json parsed = json::parse(text);
    for (const auto& v : parsed.at("violations")) names.push_back(v.at("kind"));
    return names;
  };
  // A ceiling equal to the switch depth, 21 and 21, already counts. Its violation comes before the
  // EAD one, so the order of the list matters as well as its content.
  EXPECT_EQ(kinds(with_ceiling), (std::vector<std::string>{"heFractionDecreaseTooLarge", "ppHeDecreaseTooLarge",
                                                          "switchAtCeiling", "eadMismatch"}));
  // The ceiling is read as a double, so the 21 of the input is written as 21.0.
  EXPECT_NE(with_ceiling.find(R"({"kind":"switchAtCeiling","ceilingM":21.0})"), std::string::npos);
  // No ceiling check without the flag, nor above the switch depth.
  auto no_ceiling_rule = input::default_icd_check_config();
  no_ceiling_rule.check_ceiling_switch = false;
  EXPECT_EQ(kinds(check(R"([[18, 45], [50, 0], 21, 21])", no_ceiling_rule)).size(), 3u);
  EXPECT_EQ(kinds(check(R"([[18, 45], [50, 0], 21, 20.9])")).size(), 3u);

  // Nitrogen falls from 79 % to 50 % and neither gas has helium, so no rule has anything to
  // report.
  EXPECT_EQ(check(R"({"fromGas": [21, 0], "toGas": [50, 0], "depthM": 21})"), R"({"safe":true,"violations":[]})");
  // A value on its limit passes: a 20-point nitrogen rise against the default 20.
  auto loose = input::default_icd_check_config();
  // Needed to isolate the fraction rule: 20 points at about 3.12 bar are some 0.62 bar, which
  // would break the default 0.5 bar limit.
  loose.check_ppn2_increase = false;
  EXPECT_EQ(check(R"([[50, 0], [30, 0], 21, null])", loose), R"({"safe":true,"violations":[]})");
  // Nitrogen goes from 50 % to 71 %, a rise of 21 points, one past the limit.
  EXPECT_EQ(kinds(check(R"([[50, 0], [29, 0], 21, null])", loose)),
            std::vector<std::string>{"n2FractionIncreaseTooLarge"});
  // The EAD step is judged only between a helium mix and a helium-free one.
  auto ead_only = input::IcdCheckConfig{};
  // With a tolerance of 0 even a small EAD step would be reported, so the empty lists below show
  // that the rule was not applied, not that the step was small.
  ead_only.check_ead_consistency = true;
  ead_only.ead_tolerance_m = 0.0;
  EXPECT_EQ(kinds(check(R"([[18, 45], [21, 35], 30, null])", ead_only)), std::vector<std::string>{});
  EXPECT_EQ(kinds(check(R"([[21, 0], [50, 0], 30, null])", ead_only)), std::vector<std::string>{});
  // Helium drops by 35 points here without a fraction violation, so a default-constructed
  // configuration is not the same as default_icd_check_config().
  EXPECT_EQ(kinds(check(R"([[21, 35], [50, 0], 30, null])", ead_only)), std::vector<std::string>{"eadMismatch"});
}

TEST(IcdSwitchInputReader, FormsAndMessages) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The three accepted forms must give one and the same input: ceilingM left out, ceilingM null,
  // and an array of four. When several fields are absent, the message names the first in table
  // order: with only depthM given it is fromGas, not toGas.
  const Case cases[] = {
      {R"({"fromGas": [21, 0], "toGas": [50, 0], "depthM": 21})", nullptr},
      {R"({"fromGas": [21, 0], "toGas": [50, 0], "depthM": 21, "ceilingM": null})", nullptr},
      {R"([[21, 0], [50, 0], 21, null])", nullptr},
      {R"([[21, 0], [50, 0], 21])", "invalid length 3, expected struct IcdSwitchInput with 4 elements"},
      {R"([[21, 0], [50, 0], 21, null, 1])", "invalid length 5, expected fewer elements in array"},
      {R"({"depthM": 21})", "missing field `fromGas`"},
      {R"({"fromGas": [21, 0], "depthM": 21})", "missing field `toGas`"},
      {R"({"fromGas": [21, 0], "toGas": [50, 0]})", "missing field `depthM`"},
      {R"({"fromGas": [21, 0], "toGas": [50], "depthM": 21})", "invalid length 1, expected struct GasMix with 2 elements"},
      {R"({"fromGas": [21, 0], "toGas": [50, 0], "depthM": 21, "ceilingM": "x"})",
       R"(invalid type: string "x", expected f64)"},
      {R"(21)", "invalid type: integer `21`, expected struct IcdSwitchInput"},
  };
  for (const auto& c : cases) {
    const auto read = deserialize_icd_switch_input(json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ(*read, (core::IcdSwitchInput{{21.0, 0.0}, {50.0, 0.0}, 21.0, std::nullopt}));
    } else {
      // ASSERT ends the test here, so the message below is taken only from a failed read.
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

// The one rule-set reader, shared by the plan configuration and the counter-diffusion tools.
TEST(IcdCheckConfigReader, RulesOfTheToolArgument) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads
  };
  // The array form takes eleven or twelve elements: the last may be left out but not null, and
  // minDepthM in an object follows the same rule. A too short array is still told to have 12. The
  // third case holds two nulls, and its message is that of the boolean checkCeilingSwitch.
  const Case cases[] = {
      {R"({})", "missing field `checkN2FractionIncrease`"},
      {R"({"checkN2FractionIncrease": true, "maxN2FractionIncrease": 20, "checkHeFractionDecrease": true,
           "maxHeFractionDecrease": 15, "checkPpn2Increase": true, "maxPpn2Increase": 0.5,
           "checkPpheDecrease": true, "maxPpheDecrease": 0.5, "checkCeilingSwitch": true,
           "checkEadConsistency": true, "eadToleranceM": 2})", nullptr},
      {R"({"checkN2FractionIncrease": true, "maxN2FractionIncrease": 20, "checkHeFractionDecrease": true,
           "maxHeFractionDecrease": null, "checkPpn2Increase": true, "maxPpn2Increase": 0.5,
           "checkPpheDecrease": true, "maxPpheDecrease": 0.5, "checkCeilingSwitch": null,
           "checkEadConsistency": true, "eadToleranceM": 2})", "invalid type: null, expected a boolean"},
      {R"({"checkN2FractionIncrease": true, "maxN2FractionIncrease": 20, "checkHeFractionDecrease": true,
           "maxHeFractionDecrease": 15, "checkPpn2Increase": true, "maxPpn2Increase": 0.5,
           "checkPpheDecrease": true, "maxPpheDecrease": 0.5, "checkCeilingSwitch": true,
           "checkEadConsistency": true, "eadToleranceM": 2, "minDepthM": null})", "invalid type: null, expected f64"},
      {R"([true, 20, true, 15, true, 0.5, true, 0.5, true, true])",
       "invalid length 10, expected struct IcdCheckConfig with 12 elements"},
      {R"([true, 20, true, 15, true, 0.5, true, 0.5, true, true, 2])", nullptr},
      {R"([true, 20, true, 15, true, 0.5, true, 0.5, true, true, 2, 80])", nullptr},
      {R"([true, 20, true, 15, true, 0.5, true, 0.5, true, true, 2, 80, 1])",
       "invalid length 13, expected fewer elements in array"},
      {R"([true, 20, true, 15, true, 0.5, true, 0.5, true, true, 2, null])", "invalid type: null, expected f64"},
      {R"([1, 20, true, 15, true, 0.5, true, 0.5, true, true, 2])", "invalid type: integer `1`, expected a boolean"},
      {R"("default")", R"(invalid type: string "default", expected struct IcdCheckConfig)"},
  };
  for (const auto& c : cases) {
    const auto read = input::read_icd_check_config(json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // Each accepted form must equal the default rule set, so the numbers in the table have to
      // follow the defaults. Leaving out the twelfth element and writing 80 give the same result.
      EXPECT_EQ(*read, input::default_icd_check_config()) << c.json;
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
