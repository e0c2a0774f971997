/*
 * Checks the safety stop reader on null, the object form and the array form, comparing the value
 * read or the exact error text.
 */
#include "engine/input/safety_stop_config.hpp"

#include <gtest/gtest.h>

#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

TEST(SafetyStop, Reads) {
  EXPECT_EQ(read_ok<deserialize_safety_stop>("null"), std::nullopt);
  EXPECT_EQ(read_ok<deserialize_safety_stop>(R"({"depthM": 5, "durationMin": 3})"), (SafetyStopConfig{5.0, 3.0}));
  EXPECT_EQ(read_ok<deserialize_safety_stop>("[4.5, 3]"), (SafetyStopConfig{4.5, 3.0}));
}

TEST(SafetyStop, Failures) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Both fields are required, so an array needs exactly two elements, and too few and too many
  // give different messages. For {} the first field of the table, depthM, is the one reported.
  const Case cases[] = {
      {R"({"depthM": 5})", "missing field `durationMin`"},
      {R"({})", "missing field `depthM`"},
      {"[5]", "invalid length 1, expected struct SafetyStopConfig with 2 elements"},
      {"[5, 3, 1]", "invalid length 3, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct SafetyStopConfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message<deserialize_safety_stop>(c.json), c.message) << c.json;
}

}  // namespace
}  // namespace benthorix::engine::input
