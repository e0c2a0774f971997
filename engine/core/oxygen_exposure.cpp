/*
 * Compares the CNS and OTU totals with their advisory and limit thresholds and pushes at most one
 * warning for each.
 */
#include "engine/core/oxygen_exposure.hpp"

#include "engine/core/oxygen.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::core {

void check_oxygen_exposure(double cns_percent, double otu, std::vector<plan::PlanWarning>& warnings) {
  const plan::WarningScope primary = plan::PrimaryScope{};
  // The limit is tested first, since a figure above it also passes the advisory: 120 gives only
  // the limit warning, 90 only the advisory, exactly 80 or NaN neither.
  if (cns_percent > kCnsLimitPercent) {
    plan::push_plan_warning(warnings, plan::report_issue(plan::issue::CnsLimitExceeded{.cns_percent = cns_percent},
                                                         primary));
  } else if (cns_percent > kCnsAdvisoryPercent) {
    plan::push_plan_warning(
        warnings, plan::report_issue(plan::issue::CnsAdvisoryExceeded{.cns_percent = cns_percent}, primary));
  }
  // Independent of the CNS result, so one call can push both; exactly 300 is still an advisory.
  if (otu > kOtuLimit) {
    plan::push_plan_warning(warnings, plan::report_issue(plan::issue::OtuLimitExceeded{.otu = otu}, primary));
  } else if (otu > kOtuAdvisory) {
    plan::push_plan_warning(warnings, plan::report_issue(plan::issue::OtuAdvisoryExceeded{.otu = otu}, primary));
  }
}

}  // namespace benthorix::engine::core
