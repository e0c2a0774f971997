/*
 * Turns the findings of a check into warnings one by one, moving each issue out of the list it was
 * given.
 */
#include "engine/gas/issue_warnings.hpp"

#include <utility>

namespace benthorix::engine::gas {

std::vector<plan::PlanWarning> issues_to_warnings(std::vector<plan::PlanIssue> issues) {
  std::vector<plan::PlanWarning> warnings;
  warnings.reserve(issues.size());
  for (plan::PlanIssue& issue : issues) warnings.push_back(plan::report_issue(std::move(issue), plan::PrimaryScope{}));
  return warnings;
}

}  // namespace benthorix::engine::gas
