/*
 * Matches a JSON value against the level time mode names through the shared enumeration reader.
 */
#include "engine/input/level_time_mode.hpp"

#include "engine/input/enum_reader.hpp"

namespace benthorix::engine::input {

ReadResult<LevelTimeMode> deserialize_level_time_mode(const nlohmann::json& value) {
  return read_enum<LevelTimeMode>(value, kLevelTimeModeNames);
}

}  // namespace benthorix::engine::input
