#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// One leg of the descent, starting where the previous leg ended (the first at the surface).
struct DescentSegment {
  std::optional<double> to_depth_m;  // absent: down to the dive's target depth
  double rate_m_per_min = 0.0;
  bool operator==(const DescentSegment&) const = default;
};

// The descent of a configuration that names none: one leg to the target depth at 20 m/min.
std::vector<DescentSegment> default_descent_segments();

// "descentSegments": a JSON array of segments, each an object with "rateMPerMin" (required) and
// "toDepthM" (number or null), or the array [toDepthM, rateMPerMin].
ReadResult<std::vector<DescentSegment>> deserialize_descent_segments(const nlohmann::json& value);
ReadResult<DescentSegment> deserialize_descent_segment(const nlohmann::json& value);

}  // namespace benthorix::engine::input
