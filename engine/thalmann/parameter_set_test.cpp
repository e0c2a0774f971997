/*
 * Pins the seven Thalmann parameter sets to literal numbers, so that a changed digit or a
 * reordered row fails a test. One table states whole rows, and two narrower tests repeat the
 * kinetic columns and the M-value constants on their own. Further tests rebuild intercepts from
 * surface M-values in feet, compare rows that sets have in common and count the bytes of texts.
 * Doubles are compared with EXPECT_EQ, so a difference in the last bit is already a failure.
 */
#include "engine/thalmann/parameter_set.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace benthorix::engine::thalmann {
namespace {

struct SetCase {
  // Position in kThalmannParameterSets; a case names its own slot, so the order of the cases
  // themselves carries no meaning.
  std::size_t index;
  std::string_view id;
  std::string_view name;
  std::string_view category;
  // Empty for VVal-79. An empty optional equals only another empty one, so a catalogue value of
  // 0.0 would not pass for "no target".
  std::optional<double> pdcs_target_percent;
  // A row lists N2 half-time, N2 SDR, He half-time, He SDR, M-value intercept and slope. VVal-79
  // starts with 5 min for N2 and 5 / 2.65 = 1.8868 min for He.
  std::vector<ThalmannCompartment> rows;
};

// The published compartment tables, value for value.
const SetCase kSetCases[] = {
    {0, "VVal-79", "VVal-79 (Air/N₂-O₂)", "Air / N₂-O₂ OC", std::nullopt,
     {{5, 1, 1.8867924528301887, 1, 3.0489613636363635, 1},
      {10, 1, 3.7735849056603774, 1, 2.692788636363636, 1},
      {20, 1, 7.547169811320755, 1, 2.3949545454545453, 1},
      {40, 1, 15.09433962264151, 1, 1.7194545454545453, 1},
      {80, 1, 30.18867924528302, 1, 1.4891704545454545, 1},
      {120, 1, 45.28301886792453, 1, 1.3970568181818181, 1},
      {160, 1, 60.37735849056604, 1, 1.3663522727272726, 1},
      {200, 1, 75.47169811320755, 1, 1.351, 1},
      {240, 1, 90.56603773584906, 1, 1.3356477272727272, 1}}},
    {1, "XVal-He-8_023", "XVal-He-8_023 (He-O₂ CCR, 2.3%)", "He-O₂ CCR (1.3 atm PO₂)", 2.3,
     {{10, 1, 10, 1, 2.026991272727273, 1},
      {20, 0.67, 20, 0.67, 2.543103977272727, 1},
      {210, 1, 210, 1, 1.0490207954545454, 1}}},
    {2, "XVal-He-9_023", "XVal-He-9_023 (He-O₂ CCR, 2.3%)", "He-O₂ CCR (1.3 atm PO₂)", 2.3,
     {{10, 1, 10, 1, 2.6098863636363636, 1},
      {20, 2, 20, 2, 1.965090909090909, 1},
      {20, 0.67, 20, 0.67, 2.5484772727272724, 1},
      {120, 1, 120, 1, 1.2813313863636364, 2},
      {210, 1, 210, 1, 1.0490207954545454, 1}}},
    {3, "XVal-He-8_040", "XVal-He-8_040 (He-O₂ CCR, 4.0%)", "He-O₂ CCR (1.3 atm PO₂)", 4.0,
     {{10, 1, 10, 1, 2.1744959090909086, 1},
      {20, 0.67, 20, 0.67, 2.5547409999999995, 1},
      {200, 1, 200, 1, 1.1751857727272728, 1.188}}},
    {4, "XVal-He-9_040", "XVal-He-9_040 (He-O₂ CCR, 4.0%)", "He-O₂ CCR (1.3 atm PO₂)", 4.0,
     {{10, 1, 10, 1, 2.6098863636363636, 1},
      {20, 2, 20, 2, 1.965090909090909, 1},
      {20, 0.67, 20, 0.67, 2.5484772727272724, 1},
      {120, 1, 120, 1, 1.2813313863636364, 2},
      {200, 1, 200, 1, 1.1751857727272728, 1.188}}},
    {5, "XVal-He-8_050", "XVal-He-8_050 (He-O₂ CCR, 5.0%)", "He-O₂ CCR (1.3 atm PO₂)", 5.0,
     {{10, 1, 10, 1, 2.195375, 1},
      {20, 0.67, 20, 0.67, 2.55372775, 1},
      {190, 1, 190, 1, 1.2415997045454543, 1.31}}},
    {6, "XVal-He-9_050", "XVal-He-9_050 (He-O₂ CCR, 5.0%)", "He-O₂ CCR (1.3 atm PO₂)", 5.0,
     {{10, 1, 10, 1, 2.6098863636363636, 1},
      {20, 2, 20, 2, 1.965090909090909, 1},
      {20, 0.67, 20, 0.67, 2.5484772727272724, 1},
      {120, 1, 120, 1, 1.2813313863636364, 2},
      {190, 1, 190, 1, 1.2415997045454543, 1.31}}},
};

// The lookup by at() throws on an index past the end instead of reading outside the array. The
// trace adds the set's id to a failure message, since all sets run through the same expectations.
TEST(ThalmannParameterSet, CatalogueHoldsEverySetInVariantOrder) {
  for (const auto& c : kSetCases) {
    SCOPED_TRACE(c.id);
    const ThalmannParameterSet& set = *kThalmannParameterSets.at(c.index);
    EXPECT_EQ(set.id, c.id);
    EXPECT_EQ(set.name, c.name);
    EXPECT_EQ(set.category, c.category);
    EXPECT_EQ(set.pdcs_target_percent, c.pdcs_target_percent);
    EXPECT_EQ(set.range_low, 0.0);
    EXPECT_EQ(set.range_high, 300.0);
    EXPECT_FALSE(set.description.empty());
    // Must hold before the loop, which indexes both lists up to the case's row count. A failed
    // ASSERT ends the whole test, so the sets after it go unchecked in that run.
    ASSERT_EQ(set.compartments.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(set.compartments[i], c.rows[i]) << "row " << i;
  }
}

// The kinetics as the tissue step sees them: N2 half-time and SDR per row; He the same in the
// helium sets and N2 / 2.65 with SDR 1 in VVal-79.
TEST(ThalmannParameterSet, KineticColumnsOfEachSet) {
  struct Case {
    std::size_t index;
    std::vector<double> n2_half_time_min;
    std::vector<double> n2_sdr;
  };
  // The two columns of a case run in parallel: entry i of each belongs to compartment i, and both
  // must be as long as the set.
  const Case cases[] = {
      {0, {5, 10, 20, 40, 80, 120, 160, 200, 240}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {1, {10, 20, 210}, {1, 0.67, 1}},
      {2, {10, 20, 20, 120, 210}, {1, 2, 0.67, 1, 1}},
      {3, {10, 20, 200}, {1, 0.67, 1}},
      {4, {10, 20, 20, 120, 200}, {1, 2, 0.67, 1, 1}},
      {5, {10, 20, 190}, {1, 0.67, 1}},
      {6, {10, 20, 20, 120, 190}, {1, 2, 0.67, 1, 1}},
  };
  for (const auto& c : cases) {
    const ThalmannParameterSet& set = *kThalmannParameterSets.at(c.index);
    SCOPED_TRACE(set.id);
    ASSERT_EQ(set.compartments.size(), c.n2_half_time_min.size());
    for (std::size_t i = 0; i < set.compartments.size(); ++i) {
      const ThalmannCompartment& row = set.compartments[i];
      EXPECT_EQ(row.n2_half_time_min, c.n2_half_time_min[i]);
      EXPECT_EQ(row.n2_sdr, c.n2_sdr[i]);
      if (c.index == 0) {
        // The expectation divides by 2.65 just as the table's values require; multiplying by a
        // rounded 1 / 2.65 could differ in the last bit and fail the exact comparison.
        EXPECT_EQ(row.he_half_time_min, row.n2_half_time_min / 2.65);
        EXPECT_EQ(row.he_sdr, 1.0);
      } else {
        EXPECT_EQ(row.he_half_time_min, row.n2_half_time_min);
        EXPECT_EQ(row.he_sdr, row.n2_sdr);
      }
      if (i > 0) {
        // Half-times may repeat but not fall: the XVal-He-9 sets hold two rows of 20 min, with SDR
        // 2 and 0.67, so a strict comparison would reject them.
        EXPECT_LE(set.compartments[i - 1].n2_half_time_min, row.n2_half_time_min);
      }
    }
  }
}

// The M-value constants as the ceiling and the report list them: half-time, c4, c5.
TEST(ThalmannParameterSet, MValueConstantsOfEachSet) {
  // The half-time shows that the constants sit on the right row. It can't tell the two 20 min rows
  // of a set apart; there the differing c4 (1.965 and 2.548) does.
  struct Member {
    double half_time_min;
    double c4;
    double c5;
  };
  struct Case {
    std::size_t index;
    std::vector<Member> members;
  };
  const Case cases[] = {
      {5, {{10, 2.195375, 1}, {20, 2.55372775, 1}, {190, 1.2415997045454543, 1.31}}},
      {4,
       {{10, 2.6098863636363636, 1},
        {20, 1.965090909090909, 1},
        {20, 2.5484772727272724, 1},
        {120, 1.2813313863636364, 2},
        {200, 1.1751857727272728, 1.188}}},
      {3, {{10, 2.1744959090909086, 1}, {20, 2.5547409999999995, 1}, {200, 1.1751857727272728, 1.188}}},
      {2,
       {{10, 2.6098863636363636, 1},
        {20, 1.965090909090909, 1},
        {20, 2.5484772727272724, 1},
        {120, 1.2813313863636364, 2},
        {210, 1.0490207954545454, 1}}},
      {1, {{10, 2.026991272727273, 1}, {20, 2.543103977272727, 1}, {210, 1.0490207954545454, 1}}},
  };
  for (const auto& c : cases) {
    const ThalmannParameterSet& set = *kThalmannParameterSets.at(c.index);
    SCOPED_TRACE(set.id);
    ASSERT_EQ(set.compartments.size(), c.members.size());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      EXPECT_EQ(set.compartments[i].n2_half_time_min, c.members[i].half_time_min);
      EXPECT_EQ(set.compartments[i].m_value_intercept, c.members[i].c4);
      EXPECT_EQ(set.compartments[i].m_value_slope, c.members[i].c5);
    }
  }
}

// Intercepts are surface M-values in fsw × (1.01325 / 33), the factor first; bit for bit.
TEST(ThalmannParameterSet, InterceptsFollowFromSurfaceMValuesInFeet) {
  // The quotient is rounded once and then multiplied. Writing m0 * 1.01325 / 33 would round at
  // other points and could miss by a bit. The first VVal-79 row gives 99.3 × 0.0307045 = 3.04896
  // bar.
  constexpr double kBarPerFsw = 1.01325 / 33;
  const double vval79_m0[] = {99.3, 87.7, 78.0, 56.0, 48.5, 45.5, 44.5, 44.0, 43.5};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(kVVal79.compartments[i].m_value_intercept, vval79_m0[i] * kBarPerFsw) << "row " << i;
  }
  const double xvalhe8023_m0[] = {66.016, 82.825, 34.165};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kXValHe8023.compartments[i].m_value_intercept, xvalhe8023_m0[i] * kBarPerFsw) << "row " << i;
  }
}

// Compares whole rows, kinetics and M-value constants together, so a change to a row that several
// sets hold has to be made in all of them.
TEST(ThalmannParameterSet, SetsShareTheirCommonRows) {
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kXValHe9023.compartments[i], kXValHe9040.compartments[i]);
    EXPECT_EQ(kXValHe9023.compartments[i], kXValHe9050.compartments[i]);
  }
  // The slowest row is the fifth of an XVal-He-9 set and the third of the XVal-He-8 set with the
  // same percentage, hence index 4 against index 2.
  EXPECT_EQ(kXValHe9040.compartments[4], kXValHe8040.compartments[2]);
  EXPECT_EQ(kXValHe9050.compartments[4], kXValHe8050.compartments[2]);
  EXPECT_EQ(kXValHe9023.compartments[4], kXValHe8023.compartments[2]);
}

// size() counts bytes, not characters, and the subscript two takes three bytes in UTF-8. The name
// of XVal-He-8_050 has 31 characters and one subscript, so 33 bytes; its category has 23
// characters and two subscripts, so 27.
TEST(ThalmannParameterSet, TextsAreUtf8OfTheStatedLength) {
  EXPECT_EQ(kXValHe8050.name.size(), 33u);
  EXPECT_EQ(kXValHe9040.name.size(), 33u);
  EXPECT_EQ(kXValHe8050.category.size(), 27u);
  EXPECT_EQ(kXValHe9040.category.size(), 27u);
  EXPECT_EQ(kXValHe8023.description.size(), 448u);
  EXPECT_EQ(kVVal79.description.size(), 232u);
}

}  // namespace
}  // namespace benthorix::engine::thalmann
