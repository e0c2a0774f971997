#pragma once

#include <vector>

#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::core {

// End-of-scenario oxygen check: appends the CNS finding (limit above 100 %, else advisory above
// 80 %) and, independently, the OTU finding (limit above 300, else advisory above 200) as primary
// warnings. These go straight onto the list, without the one-per-code merge.
void check_oxygen_exposure(double cns_percent, double otu, std::vector<plan::PlanWarning>& warnings);

}  // namespace benthorix::engine::core
