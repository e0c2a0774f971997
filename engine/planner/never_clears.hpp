#pragma once

#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::planner {

// Why a dive whose ascent waited its whole budget at depth_m without the ceiling clearing has no
// schedule: DecoNeverClears at that depth, with the text the diver reads.
plan::UnresolvableReason deco_never_clears_reason(double depth_m);

}  // namespace benthorix::engine::planner
