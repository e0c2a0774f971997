/*
 * Checks the M-values of two decompression models and the ratios and risk sums built on them. The
 * cases go from a single compartment, through fresh tissues at the surface, to tissues loaded by a
 * bottom phase and judged at falling ambient pressure. Exact comparison is used where two paths
 * must give the very same number.
 */
#include "engine/hybrid/model_limits.hpp"

#include <gtest/gtest.h>

#include "engine/hybrid/hybrid_test_support.hpp"
#include "engine/planner/buhlmann/zhl16c_coefficients.hpp"

namespace benthorix::engine::hybrid {
namespace {

using planner::buhlmann::kZhl16cCoefficients;
using testing::kSaltBarPerMetre;
using testing::kSeaLevelBar;

TEST(ModelLimits, MValues) {
  // An empty compartment takes the N2 pair; a 1:1 mix the mean of the two pairs.
  const auto& first = kZhl16cCoefficients[0];
  EXPECT_EQ(buhlmann_m_value(0, 0.0, 0.0, 2.0), first.n2_a + 2.0 / first.n2_b);
  const BuhlmannCoefficients mixed = buhlmann_coefficients(0, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(mixed.a, (first.n2_a + first.he_a) / 2.0);
  EXPECT_DOUBLE_EQ(mixed.b, (first.n2_b + first.he_b) / 2.0);
  // Thalmann: c4 + c5·(P − s) with s the clamped surface pressure.
  const auto& row = thalmann::kXValHe8050Compartments[2];  // c4 1.2416, c5 1.31
  EXPECT_DOUBLE_EQ(thalmann_m_value(row, 2.0, 1.0), 1.2415997045454543 + 1.31 * 1.0);
  // A surface pressure of 1.5 bar is clamped to 1.1, so the factor is 2.0 − 1.1 = 0.9 and not 0.5.
  EXPECT_DOUBLE_EQ(thalmann_m_value(row, 2.0, 1.5), 1.2415997045454543 + 1.31 * 0.9);
  // NaN falls back to 1.01325 bar instead of spreading into the M-value.
  EXPECT_DOUBLE_EQ(thalmann_m_value(row, 2.0, std::nan("")), 1.2415997045454543 + 1.31 * (2.0 - 1.01325));
}

TEST(ModelLimits, AirSaturatedTissuesAtTheSurfaceCarryNoRisk) {
  const HybridState fresh = fresh_hybrid_state(input::ThalmannVariant::VVal79, kSeaLevelBar);
  EXPECT_EQ(buhlmann_surfacing_risk(fresh, kSeaLevelBar), 0.0);
  EXPECT_EQ(thalmann_surfacing_risk(fresh, kSeaLevelBar), 0.0);
  // The fastest compartment has the largest M-value; the slowest the smallest, so it leads.
  const double n2 = (kSeaLevelBar - 0.0627) * 0.7902;
  const auto& slowest = kZhl16cCoefficients[15];
  EXPECT_DOUBLE_EQ(buhlmann_ratio(fresh, kSeaLevelBar), n2 / (slowest.n2_a + kSeaLevelBar / slowest.n2_b));
  // Ambient equals surface here, so the c5 term vanishes and the divisor is c4 alone.
  EXPECT_DOUBLE_EQ(thalmann_ratio(fresh, kSeaLevelBar, kSeaLevelBar), n2 / 1.3356477272727272);
}

TEST(ModelLimits, LoadedTissuesRiskMoreTheShallowerTheyGo) {
  const HybridState loaded = testing::state_after_bottom();
  const SearchState search = search_state_of(loaded);
  // Starting below zero lets the deepest depth pass even with a sum of 0; each later depth must
  // then be strictly greater.
  double previous_b = -1.0;
  double previous_t = -1.0;
  for (const double depth : {21.0, 12.0, 6.0, 0.0}) {
    const double ambient = kSeaLevelBar + depth * kSaltBarPerMetre;
    const double b = buhlmann_risk_sum(loaded, ambient);
    const double t = thalmann_risk_sum(loaded, ambient, kSeaLevelBar);
    EXPECT_GT(b, previous_b) << depth;
    EXPECT_GT(t, previous_t) << depth;
    // Both state forms give the same figures.
    EXPECT_EQ(buhlmann_risk_sum(search, ambient), b);
    EXPECT_EQ(thalmann_risk_sum(search, ambient, kSeaLevelBar), t);
    EXPECT_EQ(thalmann_ratio(search, ambient, kSeaLevelBar), thalmann_ratio(loaded, ambient, kSeaLevelBar));
    previous_b = b;
    previous_t = t;
  }
  // The loop ended at 0 m, where ambient is kSeaLevelBar, so the surfacing risks must match its
  // last sums exactly.
  EXPECT_EQ(buhlmann_surfacing_risk(loaded, kSeaLevelBar), previous_b);
  EXPECT_EQ(thalmann_surfacing_risk(loaded, kSeaLevelBar), previous_t);
  EXPECT_GT(buhlmann_ratio(loaded, kSeaLevelBar), 1.0);
}

TEST(ModelLimits, CompartmentsWithoutAUsableMValueCountNothing) {
  // Far below vacuum every Thalmann M-value is negative.
  const HybridState loaded = testing::state_after_bottom();
  // A negative M-value would turn the ratio negative, so such compartments are left out and the
  // results stay 0.
  EXPECT_EQ(thalmann_ratio(loaded, -50.0, kSeaLevelBar), 0.0);
  EXPECT_EQ(thalmann_risk_sum(loaded, -50.0, kSeaLevelBar), 0.0);
  EXPECT_EQ(buhlmann_ratio(loaded, -50.0), 0.0);
  EXPECT_EQ(buhlmann_risk_sum(loaded, -50.0), 0.0);
}

}  // namespace
}  // namespace benthorix::engine::hybrid
