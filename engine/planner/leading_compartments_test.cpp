/*
 * Checks how the leading and controlling rows are chosen, using small reports whose flags all
 * start out set, so that clearing is tested along with marking.
 */
#include "engine/planner/leading_compartments.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace benthorix::engine::planner {
namespace {

// gf must be at least as long as saturation, whose size sets the number of rows.
std::vector<CompartmentReport> rows(std::vector<double> saturation, std::vector<double> gf) {
  std::vector<CompartmentReport> report(saturation.size());
  for (std::size_t i = 0; i < report.size(); ++i) {
    report[i].compartment = i;
    report[i].saturation_percent = saturation[i];
    report[i].gf_percent = gf[i];
    report[i].is_leading = true;  // stale flags must be cleared
    report[i].is_controlling = true;
  }
  return report;
}

TEST(LeadingCompartments, MarksTheGreatestValuesWithTiesToTheHigherIndex) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> saturation;
    std::vector<double> gf;
    std::size_t leading;
    std::size_t controlling;
  };
  // In the second case the gf tie at 7 goes to index 1, as the later 3 is smaller. In the third,
  // the leading NaN gives way to 5, and the NaN gf at index 1 loses to 1 before 2 wins.
  const Case cases[] = {
      {{10, 30, 20}, {-5, -40, -1}, 1, 2},
      {{0, 0, 0}, {7, 7, 3}, 2, 1},
      {{kNaN, 5, 1}, {1, kNaN, 2}, 1, 2},
      {{5}, {5}, 0, 0},
  };
  for (const auto& c : cases) {
    auto report = rows(c.saturation, c.gf);
    mark_leading_and_controlling(report);
    for (std::size_t i = 0; i < report.size(); ++i) {
      EXPECT_EQ(report[i].is_leading, i == c.leading) << i;
      EXPECT_EQ(report[i].is_controlling, i == c.controlling) << i;
    }
  }
}

TEST(LeadingCompartments, LeavesAnEmptyReportAlone) {
  std::vector<CompartmentReport> report;
  mark_leading_and_controlling(report);
  EXPECT_TRUE(report.empty());
}

}  // namespace
}  // namespace benthorix::engine::planner
