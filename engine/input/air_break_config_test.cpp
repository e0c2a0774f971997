/*
 * Tests the readers of the air break and overrun settings with null, object and array forms. Each
 * case parses a text and compares the whole optional result, so a member wrongly filled or left
 * out shows up.
 */
#include "engine/input/air_break_config.hpp"

#include <gtest/gtest.h>

#include "engine/input/overrun_config.hpp"

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

TEST(AirBreakConfig, ReaderLeavesOptionalMembersAbsent) {
  const AirBreakConfig basic{true, std::nullopt, std::nullopt, 20.0, 5.0, std::nullopt, std::nullopt};
  const AirBreakConfig full{false, 80.0, 60.0, 0.0, -5.0, 2, 0.7};
  struct Case {
    const char* text;
    std::optional<AirBreakConfig> expected;
  };
  // The five-element array ends before the break gas, leaving the last two members absent.
  // "Enabled" differs in case from the real key and is skipped, so its number causes no type
  // error. The negative duration is kept as given.
  const Case cases[] = {
      {"null", std::nullopt},
      {R"({"enabled": true, "decoIntervalMin": 20, "breakDurationMin": 5})", basic},
      {R"({"enabled": true, "decoIntervalMin": 20, "breakDurationMin": 5, "cnsTriggerPercent": null,
           "breakGasIndex": null, "Enabled": 3})",
       basic},
      {"[true, null, null, 20, 5]", basic},
      {R"({"enabled": false, "cnsTriggerPercent": 80, "runtimeTriggerMin": 60, "decoIntervalMin": 0,
           "breakDurationMin": -5, "breakGasIndex": 2, "breakSetpointBar": 0.7})",
       full},
      {"[false, 80, 60, 0, -5, 2, 0.7]", full},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_air_break_config(json::parse(c.text));
    // The message reads error() only when the assertion fails, which is when an error exists.
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

TEST(OverrunConfig, ReaderKeepsEveryRowInOrder) {
  struct Case {
    const char* text;
    std::optional<OverrunConfig> expected;
  };
  // The object row names depth first yet yields {5, 6}: keys decide there, while array rows give
  // time before depth.
  const Case cases[] = {
      {"null", std::nullopt},
      {R"({"enabled": true})", OverrunConfig{true, {}}},
      {"[false]", OverrunConfig{false, {}}},
      {R"({"enabled": true, "rows": [[5, 3], {"extraDepthM": 6, "extraTimeMin": 5, "x": 1}, [0, -1], [1, 1],
           [2, 2], [3, 3], [4, 4]]})",
       OverrunConfig{true, {{5, 3}, {5, 6}, {0, -1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}}},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_overrun_config(json::parse(c.text));
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace benthorix::engine::input
