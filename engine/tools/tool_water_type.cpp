/*
 * Maps tool input names to WaterType by their index in kToolWaterTypeNames, so that list must keep
 * the order of the enum's values. Reader errors pass through unchanged.
 */
#include "engine/tools/tool_water_type.hpp"

#include "engine/input/enum_reader.hpp"

namespace benthorix::engine::tools {

input::ReadResult<WaterType> water_type_from_name(std::string_view name) {
  const auto index = input::match_variant_name(name, kToolWaterTypeNames);
  if (!index) return std::unexpected(index.error());
  return static_cast<WaterType>(*index);
}

input::ReadResult<WaterType> deserialize_water_type(const nlohmann::json& value) {
  return input::read_enum<WaterType>(value, kToolWaterTypeNames);
}

}  // namespace benthorix::engine::tools
