#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// How the time at a dive level is given: its own minutes, or until the no-decompression limit
// less the level's margin (resolved to minutes before planning).
enum class LevelTimeMode : std::uint8_t { Minutes = 0, NoDeco = 1 };
inline constexpr std::array<std::string_view, 2> kLevelTimeModeNames{"minutes", "noDeco"};

constexpr std::string_view to_string(LevelTimeMode v) { return kLevelTimeModeNames[static_cast<std::size_t>(v)]; }

// A LevelTimeMode under the plan input's enumeration rule (enum_reader.hpp).
ReadResult<LevelTimeMode> deserialize_level_time_mode(const nlohmann::json& value);

}  // namespace benthorix::engine::input
