#pragma once

namespace benthorix::engine::planner {

// Inspired inert pressures and the ambient pressure (all bar) at one end of a segment.
struct SegmentPressures {
  double pp_n2_bar = 0.0;
  double pp_he_bar = 0.0;
  double ambient_bar = 0.0;
  bool operator==(const SegmentPressures&) const = default;
};

}  // namespace benthorix::engine::planner
