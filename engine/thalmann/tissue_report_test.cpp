/*
 * Compares tissue_report with worked figures and feeds the marking function made-up percentages
 * directly. The tensions come from uniform for chosen loads or from initial_state for
 * air-saturated tissues, and leading_of and controlling_of turn the row flags back into an index.
 * Between them the tests cover the M-value line, the two thresholds below which a percentage is 0,
 * the rule for ties and NaN, and the refusal of lists with the wrong length.
 */
#include "engine/thalmann/tissue_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/invariant.hpp"
#include "engine/thalmann/tissue_state.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::InvariantViolation;
using planner::CompartmentReport;

// All compartments get the same two tensions, so differences between rows come from the parameter
// table alone.
ThalmannTissues uniform(std::size_t count, double n2, double he) {
  return {std::vector<double>(count, n2), std::vector<double>(count, he)};
}

// Returns the first flagged row, or the row count when none is flagged, which can't equal a valid
// index in the expectations.
std::size_t leading_of(const std::vector<CompartmentReport>& report) {
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i].is_leading) return i;
  }
  return report.size();
}

std::size_t controlling_of(const std::vector<CompartmentReport>& report) {
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i].is_controlling) return i;
  }
  return report.size();
}

TEST(ThalmannTissueReport, LoadedXValHe9050TissuesAtTwoBar) {
  const auto report = tissue_report(kXValHe9050.compartments, uniform(5, 2.0, 1.0), 2.0, 1.0);
  ASSERT_EQ(report.size(), 5u);
  EXPECT_NEAR(report[0].m_value, 3.609886, 1e-6);
  EXPECT_NEAR(report[0].saturation_percent, 83.105109, 1e-6);
  EXPECT_NEAR(report[0].gf_percent, 62.116186, 1e-6);
  // The total of 3.0 bar lies above this M-value, so both figures pass 100: 3.0 / 2.5516 is 117.6
  // percent and 1.0 / 0.5516 is 181.3 percent.
  EXPECT_NEAR(report[4].m_value, 2.551600, 1e-6);
  EXPECT_NEAR(report[4].saturation_percent, 117.573301, 1e-6);
  EXPECT_NEAR(report[4].gf_percent, 181.290888, 1e-6);
  EXPECT_EQ(leading_of(report), 4u);
  EXPECT_EQ(controlling_of(report), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(report[i].is_leading || report[i].is_controlling) << i;
    EXPECT_EQ(report[i].compartment, i);
    EXPECT_EQ(report[i].n2_loading, 2.0);
    EXPECT_EQ(report[i].he_loading, 1.0);
  }
}

// At the reference pressure every M-value is the intercept; the half-time column is N2's.
TEST(ThalmannTissueReport, AtTheReferenceEachSetReportsItsIntercepts) {
  // The index is a position in kThalmannParameterSets, and both vectors list the compartments in
  // table order.
  struct Case {
    std::size_t index;
    std::vector<double> half_times;
    std::vector<double> m_values;
  };
  const Case cases[] = {
      {0, {5, 10, 20, 40, 80, 120, 160, 200, 240},
       {3.0489613636363635, 2.692788636363636, 2.3949545454545453, 1.7194545454545453, 1.4891704545454545,
        1.3970568181818181, 1.3663522727272726, 1.351, 1.3356477272727272}},
      {1, {10, 20, 210}, {2.026991272727273, 2.543103977272727, 1.0490207954545454}},
      {2, {10, 20, 20, 120, 210},
       {2.6098863636363636, 1.965090909090909, 2.5484772727272724, 1.2813313863636364, 1.0490207954545454}},
      {3, {10, 20, 200}, {2.1744959090909086, 2.5547409999999995, 1.1751857727272728}},
      {4, {10, 20, 20, 120, 200},
       {2.6098863636363636, 1.965090909090909, 2.5484772727272724, 1.2813313863636364, 1.1751857727272728}},
      {5, {10, 20, 190}, {2.195375, 2.55372775, 1.2415997045454543}},
      {6, {10, 20, 20, 120, 190},
       {2.6098863636363636, 1.965090909090909, 2.5484772727272724, 1.2813313863636364, 1.2415997045454543}},
  };
  for (const auto& c : cases) {
    const ThalmannParameterSet& set = *kThalmannParameterSets[c.index];
    SCOPED_TRACE(set.id);
    // Ambient and reference are the same number, so the slope term is exactly zero and the
    // M-values can be compared without a tolerance. Two pressures show that the result depends on
    // the difference, not on the pressure itself.
    for (double reference : {1.01325, 0.8}) {
      const auto report = tissue_report(set.compartments, initial_state(c.half_times.size(), reference),
                                        reference, reference);
      ASSERT_EQ(report.size(), c.half_times.size());
      for (std::size_t i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i].half_time_min, c.half_times[i]);
        EXPECT_EQ(report[i].m_value, c.m_values[i]);
      }
    }
  }
}

TEST(ThalmannTissueReport, MValuesRiseWithTheSlopeAboveTheReference) {
  struct Case {
    std::size_t index;
    std::size_t compartment;
    double slope;
  };
  // Raising ambient by 1 bar over a fixed reference adds the slope once, so the difference of the
  // two M-values is the slope itself.
  const Case cases[] = {{3, 2, 1.188}, {2, 4, 1.0}, {1, 2, 1.0}, {2, 3, 2.0}, {5, 2, 1.31}};
  for (const auto& c : cases) {
    const ThalmannParameterSet& set = *kThalmannParameterSets[c.index];
    const ThalmannTissues air = initial_state(set.compartments.size(), 1.0);
    const double at_ref = tissue_report(set.compartments, air, 1.0, 1.0)[c.compartment].m_value;
    const double one_bar_up = tissue_report(set.compartments, air, 2.0, 1.0)[c.compartment].m_value;
    EXPECT_NEAR(one_bar_up - at_ref, c.slope, 1e-12) << set.id << " compartment " << c.compartment;
  }
}

TEST(ThalmannTissueReport, AirSaturatedVVal79AtTheSurface) {
  const auto report = tissue_report(kVVal79.compartments, initial_state(9, 1.01325), 1.01325, 1.01325);
  EXPECT_EQ(leading_of(report), 8u);  // smallest intercept
  // The numerator is about -0.262 bar in each row, so the largest M-value gives the gradient
  // nearest zero: about -12.9 percent in compartment 0 against -81.3 percent in compartment 8.
  EXPECT_EQ(controlling_of(report), 0u);
  for (const auto& row : report) EXPECT_LT(row.gf_percent, 0.0);
  EXPECT_EQ(report[7].m_value, 1.351);
}

TEST(ThalmannTissueReport, AirSaturatedXValHe8023AtTheSurface) {
  const ThalmannTissues air = initial_state(3, 1.01325);
  const auto report = tissue_report(kXValHe8023.compartments, air, 1.01325, 1.01325);
  for (std::size_t i = 0; i < 3; ++i) {
    // Helium is zero and ambient equals the reference, which leaves N2 over the intercept.
    EXPECT_EQ(report[i].saturation_percent, air.n2[i] / kXValHe8023.compartments[i].m_value_intercept * 100.0);
    EXPECT_LT(report[i].gf_percent, 0.0);
  }
  // With P_ref above c4 − 0.001, the slow compartment's M-value is never 0.001 bar above ambient.
  for (double depth_bar : {0.0, 1.0, 5.0}) {
    // The intercept is 1.04902, so the margin is about 0.0005 bar. This compartment's slope of 1.0
    // raises M-value and ambient equally, so depth doesn't widen it.
    const double reference = 1.0485;
    const auto deep = tissue_report(kXValHe8023.compartments, air, reference + depth_bar, reference);
    EXPECT_EQ(deep[2].gf_percent, 0.0);
  }
}

TEST(ThalmannTissueReport, PercentageThresholds) {
  const double c4 = kXValHe8023.compartments[0].m_value_intercept;
  struct Case {
    const char* what;
    double ambient_bar;
    double reference_bar;
    bool has_gf;
  };
  // Ambient equals the reference in each case, so the M-value stays at c4 and the offset from c4
  // alone sets the margin: 0.0011 is over the threshold, 0.0009 is not.
  const Case cases[] = {
      {"M just over 0.001 bar above ambient", c4 - 0.0011, c4 - 0.0011, true},
      {"M within 0.001 bar above ambient", c4 - 0.0009, c4 - 0.0009, false},
      {"M below ambient", c4 + 0.5, c4 + 0.5, false},
  };
  for (const auto& c : cases) {
    const auto report = tissue_report(kXValHe8023.compartments, uniform(3, 0.5, 0.0), c.ambient_bar,
                                      c.reference_bar);
    // The total of 0.5 bar differs from ambient in each case, so a gradient of 0 can come only
    // from the threshold.
    EXPECT_EQ(report[0].gf_percent != 0.0, c.has_gf) << c.what;
  }
  // An M-value of 1e-12 bar or less reports no saturation.
  const auto low = tissue_report(kXValHe8023.compartments, uniform(3, 0.5, 0.0), 1.0, 1.0 + 1.0490207954545454);
  // The reference lies one intercept above ambient and the slope is 1.0, so the M-value drops to
  // zero.
  EXPECT_EQ(low[2].saturation_percent, 0.0);
  EXPECT_NE(low[0].saturation_percent, 0.0);
}

TEST(ThalmannTissueReport, TiesAndNaNGoToTheLaterCompartment) {
  struct Case {
    std::vector<double> values;
    std::size_t expected;
  };
  const double nan = std::nan("");
  // In {50, NaN, 40} the candidate moves to row 1 because 50 > NaN is false, then to row 2 because
  // NaN > 40 is false. In {9, 1, 2} row 0 stays strictly greater and keeps the mark.
  const Case cases[] = {
      {{5, 5, 5}, 2}, {{7, 9, 9, 3}, 2}, {{9, 1, 2}, 0}, {{50, nan, 40}, 2}, {{nan, 10, 20}, 2}, {{1, 20, nan}, 2},
  };
  for (const auto& c : cases) {
    std::vector<CompartmentReport> report(c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      report[i].saturation_percent = c.values[i];
      report[i].gf_percent = c.values[i];
      // Set on every row beforehand, so the check below also proves that old marks are cleared.
      report[i].is_leading = true;
    }
    mark_thalmann_leading_and_controlling(report);
    EXPECT_EQ(leading_of(report), c.expected);
    EXPECT_EQ(controlling_of(report), c.expected);
    for (std::size_t i = 0; i < report.size(); ++i) EXPECT_EQ(report[i].is_leading, i == c.expected);
  }
  // An empty report has no row to mark, and the call must return before it indexes one.
  std::vector<CompartmentReport> empty;
  mark_thalmann_leading_and_controlling(empty);
}

TEST(ThalmannTissueReport, TensionListsOfAnotherLengthAreRefused) {
  EXPECT_THAT([] { tissue_report(kXValHe8050.compartments, uniform(2, 1.0, 0.0), 1.0, 1.0); },
              testing::ThrowsMessage<InvariantViolation>(testing::HasSubstr(kTensionCountReason)));
}

}  // namespace
}  // namespace benthorix::engine::thalmann
