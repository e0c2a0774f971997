/*
 * Checks the starting tensions, the surface interval and the variant forms built on them. Expected
 * values come from the air formula, from worked wash-out figures or from the plain form of the
 * same call, so the variant wrappers are held to the set that their state names. The failure cases
 * also fix the order in which the surface checks run.
 */
#include "engine/thalmann/tissue_state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::InvariantViolation;

constexpr double kTol = 1e-6;

TEST(ThalmannTissueState, InitialStateIsAirSaturated) {
  struct Case {
    std::size_t count;
    double surface_bar;
    double n2;
  };
  const Case cases[] = {
      {9, 1.01325, 0.751125}, {3, 1.01325, 0.751125}, {5, 1.01325, 0.751125},
      {5, 0.0627, 0.0},       {3, 0.01, 0.0},         {9, 0.8, (0.8 - 0.0627) * 0.7902},
  };
  for (const auto& c : cases) {
    const ThalmannTissues tissues = initial_state(c.count, c.surface_bar);
    ASSERT_EQ(tissues.n2.size(), c.count);
    ASSERT_EQ(tissues.he.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_NEAR(tissues.n2[i], c.n2, kTol);
      EXPECT_EQ(tissues.he[i], 0.0);
    }
  }
  // Same operations in the same order as the code, so exact equality holds.
  EXPECT_EQ(initial_state(5, 1.01325).n2[0], (1.01325 - 0.0627) * 0.7902);
  EXPECT_TRUE(std::isnan(initial_state(3, std::nan("")).n2[0]));
}

TEST(ThalmannTissueState, SixtyMinutesAtTheSurfaceAfterADive) {
  ThalmannTissues tissues{std::vector<double>(5, 2.0), std::vector<double>(5, 1.0)};
  surface_interval(kXValHe9050Rates, tissues, 60.0, 1.01325);
  // Helium in compartment 0 falls through six 10-minute half-times, 1/64 or 0.015625. Compartment
  // 3 goes through half of one, giving 0.707107.
  const double n2[] = {0.927808, 0.927808, 1.634800, 1.909154, 1.942624};
  const double he[] = {0.015625, 0.015625, 0.248273, 0.707107, 0.803411};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(tissues.n2[i], n2[i], kTol) << "compartment " << i;
    EXPECT_NEAR(tissues.he[i], he[i], kTol) << "compartment " << i;
  }
  // Compartment 0 washes out linearly until 54.309 min, then exponentially.
  const GasRates& r = kXValHe9050Rates[0].n2;
  const double inspired = air_inspired_n2(1.01325);
  EXPECT_NEAR(inspired, 0.75112461, 1e-12);
  // The linear phase brings N2 from 2.0 down to the 1.01325 crossover at a constant rate. The
  // remaining 5.69 min are exponential and end at about 0.9278, the first value in the list above.
  EXPECT_NEAR((1.01325 - 2.0) / (-r.k_off * (1.01325 - inspired)), 54.309, 1e-3);
}

TEST(ThalmannTissueState, NoTimeChangesNothingAndLongIntervalsReturnToAir) {
  const ThalmannTissues loaded{std::vector<double>(9, 2.5), std::vector<double>(9, 0.8)};
  for (double t : {0.0, -5.0}) {
    ThalmannTissues tissues = loaded;
    surface_interval(kVVal79Rates, tissues, t, 1.01325);
    EXPECT_EQ(tissues, loaded);
  }
  ThalmannTissues tissues = loaded;
  // The slowest N2 half-time of this set is 240 min, so 20000 min span more than 83 of them.
  surface_interval(kVVal79Rates, tissues, 20000.0, 1.01325);
  const ThalmannTissues air = initial_state(9, 1.01325);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_NEAR(tissues.n2[i], air.n2[i], 1e-9);
    EXPECT_NEAR(tissues.he[i], 0.0, 1e-9);
  }
}

TEST(ThalmannTissueState, InvalidSurfacePressureNamesTheFirstBrokenInvariant) {
  struct Case {
    double surface_bar;
    std::string message_start;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // NaN and infinity already fail as N2. At -1 the N2 pressure is clamped to 0 and passes, so O2
  // fails first; at 0 both gases pass and the ambient check fails.
  const Case cases[] = {
      {std::nan(""), "air N₂ at a valid surface pressure is a valid partial pressure: NonFiniteValue"},
      {inf, "air N₂ at a valid surface pressure is a valid partial pressure: NonFiniteValue"},
      {-1.0, "air O₂ at a valid surface pressure is a valid ppO₂: OutOfRange"},
      {0.0, "a valid surface pressure is a valid ambient pressure: OutOfRange"},
  };
  for (const auto& c : cases) {
    ThalmannTissues tissues = initial_state(3, 1.01325);
    EXPECT_THAT([&] { surface_interval(kXValHe8023Rates, tissues, 10.0, c.surface_bar); },
                testing::ThrowsMessage<InvariantViolation>(testing::StartsWith(c.message_start)))
        << c.surface_bar;
  }
}

TEST(ThalmannTissueState, VariantStatesHoldTheirSetsCompartments) {
  const std::size_t counts[] = {9, 3, 5, 3, 5, 3, 5};
  for (std::size_t v = 0; v < 7; ++v) {
    const auto variant = static_cast<input::ThalmannVariant>(v);
    ThalmannState state = initial_state_for_variant(variant, 1.01325);
    EXPECT_EQ(state.variant, variant);
    EXPECT_EQ(state.tissues, initial_state(counts[v], 1.01325));

    // Air-saturated tissues would barely move at the surface, so a raised N2 load is needed to
    // tell one set's rates from another's.
    for (auto& n2 : state.tissues.n2) n2 = 2.0;
    ThalmannTissues expected = state.tissues;
    surface_interval_for_variant(state, 45.0, 1.01325);
    // The cast above and this index both rely on the variants being numbered in the order of the
    // rate table.
    surface_interval(kThalmannRates[v], expected, 45.0, 1.01325);
    EXPECT_EQ(state.tissues, expected);
  }
}

}  // namespace
}  // namespace benthorix::engine::thalmann
