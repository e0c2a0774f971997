#pragma once

#include <vector>

namespace benthorix::engine::input {

// One overrun scenario of the bailout analysis: the bottom phase longer and deeper.
struct OverrunRow {
  double extra_time_min = 0.0;
  double extra_depth_m = 0.0;
  bool operator==(const OverrunRow&) const = default;
};

struct OverrunConfig {
  bool enabled = false;  // required when read
  std::vector<OverrunRow> rows;
  bool operator==(const OverrunConfig&) const = default;
};

}  // namespace benthorix::engine::input
