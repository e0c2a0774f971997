/*
 * Turns level resolutions into JSON objects and stores them, in the order given, as an array under
 * one key of the caller's object.
 */
#include "engine/plan/level_resolution.hpp"

#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

nlohmann::json level_resolution_json(const LevelResolution& level) {
  nlohmann::json object = nlohmann::json::object();
  object["levelIndex"] = level.level_index;
  object["timeMode"] = input::to_string(level.time_mode);
  object["ndlMin"] = optional_json(level.ndl_min);
  object["marginMin"] = level.margin_min;
  object["resolvedMin"] = level.resolved_min;
  return object;
}

void write_level_times(nlohmann::json& object, std::span<const LevelResolution> levels) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& level : levels) array.push_back(level_resolution_json(level));
  // Assigning by key replaces the array of an earlier call, so writing twice does not append.
  object["levelTimes"] = std::move(array);
}

}  // namespace benthorix::engine::plan
