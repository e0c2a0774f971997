/*
 * Checks that the tag tables line up with the variant alternatives, then feeds JSON texts through
 * the loop mode reader and compares whole values. Because the comparison covers nested models and
 * fallbacks, one table of cases exercises the model and inert split readers as well.
 */
#include "engine/input/loop_mode.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

TEST(LoopMode, DefaultIsSetpoint) {
  EXPECT_TRUE(std::holds_alternative<LoopMode::Setpoint>(LoopMode{}.value));
  // Guards the pairing of tag position and alternative index: Manual is alternative 1 and must
  // find "manual" at position 1. Reordering either side alone breaks it.
  EXPECT_EQ(kLoopModeTags[LoopMode{LoopMode::Manual{}}.value.index()], "manual");
  EXPECT_EQ(kScrModelTags[ScrModel{ScrModel::ConstantFlow{}}.value.index()], "constantFlow");
}

}  // namespace
}  // namespace benthorix::engine::input

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

TEST(LoopMode, ReaderAcceptsEveryForm) {
  using M = LoopMode;
  // Shared by the cases that spell the same model by name, by index and as an array.
  const ScrModel flow{ScrModel::ConstantFlow{10.0, 1.5}};
  struct Case {
    const char* text;
    LoopMode expected;
  };
  // Members that belong to another mode are skipped without being read, so a manual mode passes
  // with a "model" whose kind is 99. Numbers are stored without range checks: an interval of -5
  // and a volume of 1e300 come back unchanged. In the nested array case, [2, 10, 1.5] is tag index
  // 2, flow 10 and metabolic 1.5, and [0, 100] is the fallback with all helium.
  const Case cases[] = {
      {R"({"kind": "setpoint"})", M{M::Setpoint{}}},
      {R"(["setpoint"])", M{M::Setpoint{}}},
      {R"({"kind": "setpoint", "target_ppo2_bar": 1.2, "model": "anything"})", M{M::Setpoint{}}},
      {R"({"target_ppo2_bar": 1.2, "kind": "manual"})", M{M::Manual{1.2, std::nullopt}}},
      {R"({"kind": "manual", "target_ppo2_bar": 1})", M{M::Manual{1.0, std::nullopt}}},
      {R"({"kind": "manual", "target_ppo2_bar": 1.3, "inert_fallback": null})", M{M::Manual{1.3, std::nullopt}}},
      {R"({"kind": "manual", "target_ppo2_bar": 1.3, "inert_fallback": [50, 50]})",
       M{M::Manual{1.3, InertSplit{50.0, 50.0}}}},
      {R"({"kind": "manual", "target_ppo2_bar": 1.3, "inert_fallback": {"hePercent": 20, "n2Percent": 80}})",
       M{M::Manual{1.3, InertSplit{80.0, 20.0}}}},
      {R"(["manual", 1.3])", M{M::Manual{1.3, std::nullopt}}},
      {R"(["manual", 1.3, null])", M{M::Manual{1.3, std::nullopt}}},
      {R"({"kind": "manual", "target_ppo2_bar": 1.3, "model": {"kind": 99}})", M{M::Manual{1.3, std::nullopt}}},
      {R"({"kind": "semiClosed", "model": {"kind": "constantFlow", "flow_l_per_min": 10,
           "metabolic_o2_l_per_min": 1.5}})",
       M{M::SemiClosed{flow, std::nullopt}}},
      {R"({"kind": "semiClosed", "model": {"kind": 2, "flow_l_per_min": 10, "metabolic_o2_l_per_min": 1.5}})",
       M{M::SemiClosed{flow, std::nullopt}}},
      {R"(["semiClosed", [2, 10, 1.5], [0, 100]])", M{M::SemiClosed{flow, InertSplit{0.0, 100.0}}}},
      {R"(["semiClosed", ["maintainFloor", 1.3, 1.5, 6]])",
       M{M::SemiClosed{ScrModel{ScrModel::MaintainFloor{1.3, 1.5, 6.0}}, std::nullopt}}},
      {R"({"kind": "semiClosed", "model": {"kind": 1, "interval_min": -5, "metabolic_o2_l_per_min": 0,
           "loop_volume_l": 1e300}})",
       M{M::SemiClosed{ScrModel{ScrModel::FixedInterval{-5.0, 0.0, 1e300}}, std::nullopt}}},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_loop_mode(json::parse(c.text));
    // A failed read ends the test here, since the next line dereferences the result, which must
    // hold a value.
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace benthorix::engine::input
