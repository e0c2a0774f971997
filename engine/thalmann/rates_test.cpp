/*
 * Checks the uptake and washout rates in two ways: against literal doubles for single half-times
 * and one whole set, and against a recomputation from the compartment rows of all sets. Comparison
 * is exact, so the order of the floating-point operations is part of what is tested.
 */
#include "engine/thalmann/rates.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace benthorix::engine::thalmann {
namespace {

TEST(ThalmannRates, HeliumSetRatesAreTheExactDoubles) {
  struct Case {
    double half_time_min;
    double sdr;
    GasRates expected;
  };
  // SDR scales washout alone: at 20 min k stays 0.034657, while k_off doubles to 0.069315 for SDR
  // 2 and falls to 0.023220 for SDR 0.67.
  const Case cases[] = {
      {10, 1, {0.06931471805599453, 0.06931471805599453}},
      {20, 2, {0.03465735902799726, 0.06931471805599453}},
      {20, 0.67, {0.03465735902799726, 0.023220430548758168}},
      {120, 1, {0.0057762265046662105, 0.0057762265046662105}},
      {190, 1, {0.0036481430555786593, 0.0036481430555786593}},
      {200, 1, {0.0034657359027997266, 0.0034657359027997266}},
      {210, 1, {0.0033007008598092634, 0.0033007008598092634}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gas_rates(c.half_time_min, c.sdr), c.expected) << c.half_time_min << " min, SDR " << c.sdr;
  }
}

TEST(ThalmannRates, XValHe8023RunsOnItsThreeRates) {
  const GasRates expected[] = {
      {0.06931471805599453, 0.06931471805599453},
      {0.03465735902799726, 0.023220430548758168},
      {0.0033007008598092634, 0.0033007008598092634},
  };
  ASSERT_EQ(kThalmannRates[1].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // One expectation serves both gases because this set's rows give helium the same half-time and
    // SDR as nitrogen.
    EXPECT_EQ(kThalmannRates[1][i].n2, expected[i]) << "row " << i;
    EXPECT_EQ(kThalmannRates[1][i].he, expected[i]) << "row " << i;
  }
}

// Every table is k = ln 2 / half-time, then k_off = SDR × k, computed in that order.
TEST(ThalmannRates, EveryTableFollowsItsCompartmentRows) {
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    const auto rows = kThalmannParameterSets[v]->compartments;
    const auto rates = kThalmannRates[v];
    ASSERT_EQ(rates.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The literal is written out instead of using kLn2, so a changed constant in the header
      // fails here.
      const double k_n2 = 0.6931471805599453 / rows[i].n2_half_time_min;
      const double k_he = 0.6931471805599453 / rows[i].he_half_time_min;
      EXPECT_EQ(rates[i].n2, (GasRates{k_n2, rows[i].n2_sdr * k_n2}));
      EXPECT_EQ(rates[i].he, (GasRates{k_he, rows[i].he_sdr * k_he}));
    }
  }
  EXPECT_EQ(kVVal79Rates[0].he.k, 0.6931471805599453 / 1.8867924528301887);
}

}  // namespace
}  // namespace benthorix::engine::thalmann
