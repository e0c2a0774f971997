/*
 * Checks the exact JSON text of a resolution with and without a limit, and that a list of levels
 * keeps its order and is replaced by a second write.
 */
#include "engine/plan/level_resolution.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;

TEST(LevelResolutionJson, LimitOrNullAndModeNames) {
  struct Case {
    LevelResolution level;
    std::string_view text;
  };
  // The expected keys are in alphabetical order, not in the order of assignment, because
  // nlohmann::json sorts object keys by default.
  const Case cases[] = {
      {{.level_index = 2, .time_mode = input::LevelTimeMode::Minutes, .margin_min = 0.0, .resolved_min = 30.0},
       R"({"levelIndex":2,"marginMin":0.0,"ndlMin":null,"resolvedMin":30.0,"timeMode":"minutes"})"},
      {{.level_index = 0,
        .time_mode = input::LevelTimeMode::NoDeco,
        .ndl_min = 14,
        .margin_min = 2.0,
        .resolved_min = 12.0},
       R"({"levelIndex":0,"marginMin":2.0,"ndlMin":14,"resolvedMin":12.0,"timeMode":"noDeco"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_json(level_resolution_json(c.level)), c.text);
}

TEST(LevelResolutionJson, LevelTimesKeepOrder) {
  nlohmann::json object = nlohmann::json::object();
  // Index 1 before 0 shows that the order of the span counts.
  const std::vector<LevelResolution> levels{{.level_index = 1}, {.level_index = 0}};
  write_level_times(object, levels);
  ASSERT_EQ(object["levelTimes"].size(), 2u);
  EXPECT_EQ(object["levelTimes"][0]["levelIndex"], 1u);
  // An empty span must leave an empty array, not the earlier entries.
  write_level_times(object, {});
  EXPECT_EQ(write_json(object), R"({"levelTimes":[]})");
}

}  // namespace
}  // namespace benthorix::engine::plan
