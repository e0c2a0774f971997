#pragma once

#include <vector>

#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// Each issue reported under the primary scope, order kept. The scenario code rescopes them later.
std::vector<plan::PlanWarning> issues_to_warnings(std::vector<plan::PlanIssue> issues);

}  // namespace benthorix::engine::gas
