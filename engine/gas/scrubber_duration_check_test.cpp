/*
 * Checks the scrubber warnings of a 180 min rating at runtimes that pass none, one, two and all of
 * the thresholds, then their wording and severity. A second test covers ratings that can't be used
 * and the cases without any tracking.
 */
#include "engine/gas/scrubber_duration_check.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace benthorix::engine::gas {
namespace {

using plan::WarningCode;

TEST(CheckScrubberDuration, WarningsGrowAsTheRuntimeNearsTheRating) {
  struct Case {
    double runtime_min;
    std::vector<WarningCode> codes;
    std::vector<double> times;
  };
  // With thresholds at 120, 150 and 180 min, a runtime of 125 passes one, 155 two and 190 all
  // three. The times are those of the thresholds, not of the runtime.
  const Case cases[] = {
      {110.0, {}, {}},
      {125.0, {WarningCode::ScrubberNearCaution}, {120.0}},
      {155.0, {WarningCode::ScrubberNearCaution, WarningCode::ScrubberNearCritical}, {120.0, 150.0}},
      {190.0,
       {WarningCode::ScrubberNearCaution, WarningCode::ScrubberNearCritical, WarningCode::ScrubberDurationExceeded},
       {120.0, 150.0, 180.0}},
  };
  for (const Case& c : cases) {
    const auto warnings = check_scrubber_duration(true, 180.0, c.runtime_min);
    ASSERT_EQ(warnings.size(), c.codes.size()) << c.runtime_min;
    // Compared by position, so the order from caution to exceeded is tested too.
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].code, c.codes[i]);
      EXPECT_EQ(warnings[i].time_min, c.times[i]);
    }
  }
  const auto all = check_scrubber_duration(true, 180.0, 190.0);
  EXPECT_EQ(all[0].message, "Scrubber within 60 min of its 180 min rated duration");
  EXPECT_EQ(all[0].severity, plan::WarningSeverity::Warning);
  EXPECT_EQ(all[1].message, "Scrubber within 30 min of its 180 min rated duration");
  EXPECT_EQ(all[2].message, "Scrubber rated duration 180 min exceeded by 10 min at surfacing");
  EXPECT_EQ(all[2].severity, plan::WarningSeverity::Error);
  // A short rating puts the caution at the start of the dive.
  EXPECT_EQ(check_scrubber_duration(true, 40.0, 5.0)[0].time_min, 0.0);
}

// The runtime of 500 min lies past the ratings used here, so a single warning proves the early
// return, and an empty result comes from the open circuit or the absent rating rather than from a
// short dive.
TEST(CheckScrubberDuration, UnusableRatingOrOpenCircuit) {
  for (const double rated : {0.0, -5.0}) {
    const auto warnings = check_scrubber_duration(true, rated, 500.0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].code, WarningCode::ScrubberDurationNotPositive);
    EXPECT_FALSE(warnings[0].time_min.has_value());
  }
  EXPECT_EQ(check_scrubber_duration(true, -5.0, 1.0)[0].message,
            "Scrubber duration -5 min is not positive; scrubber tracking disabled");
  EXPECT_TRUE(check_scrubber_duration(false, 180.0, 500.0).empty());
  EXPECT_TRUE(check_scrubber_duration(true, std::nullopt, 500.0).empty());
}

}  // namespace
}  // namespace benthorix::engine::gas
