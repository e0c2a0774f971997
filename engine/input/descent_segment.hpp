#pragma once

#include <optional>
#include <vector>

namespace benthorix::engine::input {

// One leg of the descent, starting where the previous leg ended (the first at the surface).
struct DescentSegment {
  std::optional<double> to_depth_m;  // absent: down to the dive's target depth
  double rate_m_per_min = 0.0;
  bool operator==(const DescentSegment&) const = default;
};

// The descent of a configuration that names none: one leg to the target depth at 20 m/min.
std::vector<DescentSegment> default_descent_segments();

}  // namespace benthorix::engine::input
