#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/water.hpp"
#include "engine/input/read_error.hpp"

namespace benthorix::engine::tools {

using core::WaterType;

// The tool inputs' names of the core's water types, by value; the plan configuration spells them
// capitalised with its own reader.
inline constexpr std::array<std::string_view, 3> kToolWaterTypeNames{"salt", "fresh", "en13319"};

constexpr std::string_view tool_water_type_name(WaterType water) {
  return kToolWaterTypeNames[static_cast<std::size_t>(water)];
}

// The water type a name gives, compared byte for byte; else the unknown-variant error listing the
// three names.
input::ReadResult<WaterType> water_type_from_name(std::string_view name);

// A name as a string, or a one-key object whose key is the name and whose value is null.
input::ReadResult<WaterType> deserialize_water_type(const nlohmann::json& value);

}  // namespace benthorix::engine::tools
