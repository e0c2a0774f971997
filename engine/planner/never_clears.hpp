#pragma once

#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::planner {

// Why a dive whose ascent waited its whole budget at depth_m without the ceiling clearing has no
// schedule: DecoNeverClears at that depth, with the text the diver reads.
plan::UnresolvableReason deco_never_clears_reason(double depth_m);

// Why an ascent that used up its passes on steps too small to reach the surface has no schedule:
// DecoNeverClears at depth_m, naming the pass count and the minimum stop time and stop spacing
// that made the steps small.
plan::UnresolvableReason pass_limit_reason(double depth_m, unsigned pass_limit, double min_stop_min,
                                           double stop_increment_m);

}  // namespace benthorix::engine::planner
