#pragma once

#include <optional>
#include <vector>

#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// The scrubber warnings of a rebreather plan against the rated duration (min) for a runtime
// (min): within 60 min (caution), within 30 min (critical) and past it (exceeded), in that order;
// a rated duration that is not positive and finite gives only scrubberDurationNotPositive.
// Nothing for an open-circuit plan or without a rated duration.
std::vector<plan::PlanWarning> check_scrubber_duration(bool is_ccr_mode, std::optional<double> scrubber_duration_min,
                                                       double runtime_min);

}  // namespace benthorix::engine::gas
