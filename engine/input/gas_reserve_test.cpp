/*
 * Runs JSON texts through deserialize_gas_reserve_policy and compares the whole policy, so a rule
 * that landed in the wrong role would fail as surely as a wrong value.
 */
#include "engine/input/gas_reserve.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

TEST(GasReservePolicy, ReaderKeepsEachRoleAndItsFields) {
  const GasReserveRule none{GasReserveKind::NoneKind, std::nullopt, std::nullopt, std::nullopt};
  const GasReserveRule thirds{GasReserveKind::Thirds, std::nullopt, std::nullopt, std::nullopt};
  const GasReserveRule halves{GasReserveKind::Halves, std::nullopt, std::nullopt, std::nullopt};
  const GasReserveRule fixed{GasReserveKind::FixedBar, std::nullopt, std::nullopt, std::nullopt};
  // A fixed pressure of -50 and 0 divers under RockBottom show that neither ranges nor the match
  // between kind and fields are checked. The 0 must read as present, not as absent.
  const GasReserveRule rock{GasReserveKind::RockBottom, -50.0, 0.5, 0};
  struct Case {
    const char* text;
    std::optional<GasReservePolicy> expected;
  };
  // An empty object gives a policy that is present without rules, which differs from the absent
  // policy of null. Keys are case-sensitive: "Backgas" is ignored, so its 5 causes no type error.
  const Case cases[] = {
      {"null", std::nullopt},
      {"{}", GasReservePolicy{}},
      {"[]", GasReservePolicy{}},
      {R"({"backGas": null})", GasReservePolicy{}},
      {R"({"decoGas": {"kind": "None"}})", GasReservePolicy{std::nullopt, std::nullopt, none, std::nullopt}},
      {R"({"stageGas": ["Thirds"], "bailoutGas": {"kind": {"Halves": null}}, "Backgas": 5})",
       GasReservePolicy{std::nullopt, thirds, std::nullopt, halves}},
      {R"([{"kind": "FixedBar"}, null, null, ["RockBottom", -50, 0.5, 0]])",
       GasReservePolicy{fixed, std::nullopt, std::nullopt, rock}},
      {R"({"backGas": {"kind": "FixedBar", "fixedBar": null, "teamDivers": null}})",
       GasReservePolicy{fixed, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_gas_reserve_policy(json::parse(c.text));
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  // The enumerator and its JSON name differ for this kind, so the name is checked separately.
  EXPECT_EQ(to_string(GasReserveKind::NoneKind), "None");
}

}  // namespace
}  // namespace benthorix::engine::input
