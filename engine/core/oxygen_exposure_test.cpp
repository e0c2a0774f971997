/*
 * Pins which findings check_oxygen_exposure adds for given CNS and OTU totals, in which order and
 * with which severity. The table test starts each case from an empty list, while the second test
 * calls twice on one list to show that findings accumulate.
 */
#include "engine/core/oxygen_exposure.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::core {
namespace {

using plan::WarningCode;
using plan::WarningSeverity;

struct Finding {
  WarningCode code;
  WarningSeverity severity;
};

TEST(OxygenExposure, FindingsByThreshold) {
  struct Case {
    double cns_percent;
    double otu;
    std::vector<Finding> findings;
  };
  // Both thresholds are strict: 80 and 200 give nothing, while 100 and 300 still give advisories.
  // At 150 and 400 each limit finding replaces its advisory, and CNS comes before OTU.
  const Case cases[] = {
      {80.0, 200.0, {}},
      {100.0, 300.0,
       {{WarningCode::CnsAdvisoryExceeded, WarningSeverity::Warning},
        {WarningCode::OtuAdvisoryExceeded, WarningSeverity::Warning}}},
      {120.0, 150.0, {{WarningCode::CnsLimitExceeded, WarningSeverity::Error}}},
      {10.0, 300.5, {{WarningCode::OtuLimitExceeded, WarningSeverity::Error}}},
      {150.0, 400.0,
       {{WarningCode::CnsLimitExceeded, WarningSeverity::Error}, {WarningCode::OtuLimitExceeded, WarningSeverity::Error}}},
      {80.01, 0.0, {{WarningCode::CnsAdvisoryExceeded, WarningSeverity::Warning}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cns_percent);
    std::vector<plan::PlanWarning> warnings;
    check_oxygen_exposure(c.cns_percent, c.otu, warnings);
    // Fatal on a mismatch, because the loop below indexes c.findings by the size of warnings.
    ASSERT_EQ(warnings.size(), c.findings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].code, c.findings[i].code);
      EXPECT_EQ(warnings[i].severity, c.findings[i].severity);
      EXPECT_EQ(warnings[i].scope, plan::WarningScope{plan::PrimaryScope{}});
    }
  }
}

TEST(OxygenExposure, AppendsWithoutMergingAndUsesTheIssueMessages) {
  std::vector<plan::PlanWarning> warnings;
  check_oxygen_exposure(120.0, 0.0, warnings);
  check_oxygen_exposure(130.0, 0.0, warnings);
  ASSERT_EQ(warnings.size(), 2u);  // the same code twice: no one-per-code merge here
  // Comparing the whole warning also covers the message, which carries the percentage of its own
  // call.
  EXPECT_EQ(warnings[0], plan::report_issue(plan::issue::CnsLimitExceeded{.cns_percent = 120.0}, plan::PrimaryScope{}));
  EXPECT_EQ(warnings[1], plan::report_issue(plan::issue::CnsLimitExceeded{.cns_percent = 130.0}, plan::PrimaryScope{}));
}

}  // namespace
}  // namespace benthorix::engine::core
