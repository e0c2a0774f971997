#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

#include "engine/input/level_time_mode.hpp"

namespace benthorix::engine::plan {

// How one level of the input was timed.
struct LevelResolution {
  std::size_t level_index = 0;
  input::LevelTimeMode time_mode = input::LevelTimeMode::Minutes;
  std::optional<std::uint32_t> ndl_min{};  // no-decompression limit found, whole minutes
  double margin_min = 0.0;
  double resolved_min = 0.0;  // bottom time used for the level
  bool operator==(const LevelResolution&) const = default;
};

nlohmann::json level_resolution_json(const LevelResolution& level);

// Adds "levelTimes" with the levels in order.
void write_level_times(nlohmann::json& object, std::span<const LevelResolution> levels);

}  // namespace benthorix::engine::plan
