#pragma once

namespace benthorix::engine::input {

// A safety stop added to dives that need no decompression stop.
struct SafetyStopConfig {
  double depth_m = 0.0;
  double duration_min = 0.0;
  bool operator==(const SafetyStopConfig&) const = default;
};

}  // namespace benthorix::engine::input
