/*
 * Checks how accumulate_oxygen_load adds one segment's CNS and OTU to a running load, and how
 * cns_rate_percent_per_min interpolates in kCnsRateTable. The expected figures are worked out by
 * hand for segments of constant ppO2.
 */
#include "engine/core/oxygen.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace benthorix::engine::core {
namespace {

TEST(OxygenLoad, AccumulatesCnsAndOtuPerSegment) {
  struct Case {
    double ppo2_bar;
    double duration_min;
    double cns_gain;
    double otu_gain;
  };
  // OTU per minute is ((ppO2 - 0.5) / 0.5) ^ 0.833, so 1.6 bar gives 2.2 ^ 0.833. At 0.55 bar the
  // CNS rate is half of 0.1389, or 0.6945 over ten minutes.
  const Case cases[] = {
      {0.5, 60.0, 0.0, 0.0},          // at the threshold nothing accrues
      {0.3, 60.0, 0.0, 0.0},
      {0.55, 10.0, 0.6945, 1.4689},   // halfway between 0.5 and 0.6
      {1.4, 30.0, 20.001, 48.9512},   // a table row
      {1.6, 1.0, 2.2222, std::pow(2.2, 0.833)},
      {1.8, 1.0, 2.2222, std::pow(2.6, 0.833)},  // CNS rate held, OTU keeps growing
      {1.55, 1.0, 1.52775, std::pow(2.1, 0.833)},
      {1.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppo2_bar);
    // The non-zero start shows that gains are added to the load and do not overwrite it.
    OxygenLoad load{.cns_percent = 5.0, .otu = 7.0};
    const double otu = accumulate_oxygen_load(load, c.ppo2_bar, c.duration_min);
    EXPECT_NEAR(load.cns_percent - 5.0, c.cns_gain, 5e-5);
    EXPECT_NEAR(load.otu - 7.0, c.otu_gain, 5e-5);
    EXPECT_EQ(otu, load.otu);
  }
}

TEST(OxygenLoad, NanPpo2AddsNothing) {
  OxygenLoad load{.cns_percent = 1.0, .otu = 2.0};
  EXPECT_EQ(accumulate_oxygen_load(load, std::nan(""), 10.0), 2.0);
  EXPECT_EQ(load, (OxygenLoad{.cns_percent = 1.0, .otu = 2.0}));
}

TEST(OxygenLoad, CnsRateHitsEveryTableRowAndInterpolatesBetween) {
  for (const CnsRate& row : kCnsRateTable) {
    SCOPED_TRACE(row.ppo2_bar);
    EXPECT_NEAR(cns_rate_percent_per_min(row.ppo2_bar), row.percent_per_min, 1e-12);
  }
  EXPECT_NEAR(cns_rate_percent_per_min(1.25), (0.4762 + 0.5556) / 2.0, 1e-12);
  // 0.62 lies a fifth of the way from the 0.6 row to the 0.7 row.
  EXPECT_NEAR(cns_rate_percent_per_min(0.62), 0.1389 + 0.2 * (0.1754 - 0.1389), 1e-12);
  EXPECT_EQ(cns_rate_percent_per_min(0.5), 0.0);
  EXPECT_EQ(cns_rate_percent_per_min(INFINITY), 2.2222);
}

TEST(OxygenLoad, SegmentsAddUp) {
  OxygenLoad split;
  // Both gains are linear in time, so 12 and 8 minutes must equal 20, apart from rounding.
  accumulate_oxygen_load(split, 1.3, 12.0);
  accumulate_oxygen_load(split, 1.3, 8.0);
  OxygenLoad whole;
  accumulate_oxygen_load(whole, 1.3, 20.0);
  EXPECT_NEAR(split.cns_percent, whole.cns_percent, 1e-12);
  EXPECT_NEAR(split.otu, whole.otu, 1e-12);
  EXPECT_NEAR(whole.cns_percent, 20.0 * 0.5556, 1e-12);
}

}  // namespace
}  // namespace benthorix::engine::core
