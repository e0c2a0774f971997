/*
 * Checks the ceiling as a pressure and as a depth, using uniform tensions, air-saturated tissues
 * and deliberately broken input. Expected values come from literal numbers or from the intercept
 * and slope of the parameter set. The later tests cover the fallback to the reference, the
 * exceptions, and the agreement between the tissue and span forms.
 */
#include "engine/thalmann/ceiling.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/invariant.hpp"
#include "engine/thalmann/tissue_state.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::InvariantViolation;

constexpr double kSaltBarPerMetre = 0.1005181625;
const double kInf = std::numeric_limits<double>::infinity();

// Gives all compartments the same two tensions, so differences between their ceilings come from
// the parameter rows alone.
ThalmannTissues uniform(std::size_t count, double n2, double he) {
  return {std::vector<double>(count, n2), std::vector<double>(count, he)};
}

TEST(ThalmannCeiling, LoadedXValHe9050TissuesAreHeldByTheSlowCompartment) {
  const ThalmannTissues tissues = uniform(5, 2.0, 1.0);
  // Tolerated pressures at 3.0 bar total tension and a 1.0 bar reference; the last is the largest
  // and so becomes the ceiling.
  const double per_compartment[] = {1.390114, 2.034909, 1.451523, 1.859334, 2.342290};
  for (std::size_t i = 0; i < 5; ++i) {
    const ThalmannCompartment& row = kXValHe9050.compartments[i];
    EXPECT_NEAR((3.0 - row.m_value_intercept) / row.m_value_slope + 1.0, per_compartment[i], 1e-6);
  }
  EXPECT_NEAR(ceiling_pressure(kXValHe9050.compartments, tissues, 1.0), 2.342290, 1e-6);
  const std::optional<double> depth = ceiling_depth(kXValHe9050.compartments, tissues, 1.0, 1.0, kSaltBarPerMetre);
  ASSERT_TRUE(depth.has_value());
  // (2.342290 - 1.0) / 0.1005181625 is about 13.3537 m.
  EXPECT_NEAR(*depth, 13.353709, 1e-6);
}

TEST(ThalmannCeiling, AirSaturatedTissuesHaveNoCeilingInAnySet) {
  for (const ThalmannParameterSet* set : kThalmannParameterSets) {
    SCOPED_TRACE(set->id);
    const ThalmannTissues tissues = initial_state(set->compartments.size(), 1.01325);
    EXPECT_EQ(ceiling_pressure(set->compartments, tissues, 1.01325), 1.01325);
    // The depth form reports no ceiling at all here, which differs from a ceiling at 0 m.
    EXPECT_EQ(ceiling_depth(set->compartments, tissues, 1.01325, 1.01325, kSaltBarPerMetre), std::nullopt);
  }
}

TEST(ThalmannCeiling, CeilingDepthThresholdAndConversion) {
  // Loading compartment 0 to its intercept puts its tolerated pressure exactly at the reference,
  // so excess_bar sets how far the ceiling rises above it. The other compartments stay at zero
  // tension and do not compete.
  const double c4 = kXValHe8023.compartments[0].m_value_intercept;
  struct Case {
    const char* what;
    double excess_bar;  // tension of compartment 0 above its intercept
    double reference_bar;
    double surface_bar;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"within 1e-6 bar of the reference", 0.9e-6, 1.0, 1.0, std::nullopt},
      {"just above", 2e-6, 1.0, 1.0, 2e-6 / kSaltBarPerMetre},
      {"a full metre", kSaltBarPerMetre, 1.0, 1.0, 1.0},
      {"surface above the clamped reference gives 0 m", 0.1, 1.0, 1.3, 0.0},
  };
  for (const auto& c : cases) {
    ThalmannTissues tissues = uniform(3, 0.0, 0.0);
    tissues.n2[0] = c4 + c.excess_bar;
    const auto depth = ceiling_depth(kXValHe8023.compartments, tissues, c.reference_bar, c.surface_bar,
                                     kSaltBarPerMetre);
    // Presence is asserted first because the comparison below dereferences both optionals.
    ASSERT_EQ(depth.has_value(), c.expected.has_value()) << c.what;
    if (depth) {
      EXPECT_NEAR(*depth, *c.expected, 1e-9) << c.what;
    }
  }
}

TEST(ThalmannCeiling, NonFiniteTensions) {
  // A NaN compartment is passed over and the others decide.
  ThalmannTissues with_nan = uniform(5, 2.0, 1.0);
  // Compartment 4 set the ceiling of 2.342290 bar in the first test; with it out, compartment 1
  // decides at 2.034909 bar.
  with_nan.n2[4] = std::nan("");
  EXPECT_NEAR(ceiling_pressure(kXValHe9050.compartments, with_nan, 1.0), 2.034909, 1e-6);
  // At 0.1 bar per metre, 1.034909 bar above the surface is 10.34909 m.
  EXPECT_NEAR(*ceiling_depth(kXValHe9050.compartments, with_nan, 1.0, 1.0, 0.1), 10.34909, 1e-5);
  // An infinite tension falls back to the reference; as a depth it is a ceiling at 0 m.
  ThalmannTissues infinite = initial_state(9, 1.01325);
  infinite.he[3] = kInf;
  EXPECT_EQ(ceiling_pressure(kVVal79.compartments, infinite, 1.01325), 1.01325);
  // An infinite ceiling passes the threshold test, so the optional holds 0 instead of being empty.
  EXPECT_EQ(ceiling_depth(kVVal79.compartments, infinite, 1.01325, 1.01325, kSaltBarPerMetre), 0.0);
}

TEST(ThalmannCeiling, InvalidReferenceIsAnInvariantWhenTheFallbackIsNeeded) {
  const auto throws_reason = testing::ThrowsMessage<InvariantViolation>(
      testing::StartsWith("a valid surface pressure is a valid ambient pressure: "));
  const ThalmannTissues air = initial_state(3, 1.01325);
  // A NaN reference makes both operands of the maximum NaN, so the fallback is reached and rejects
  // that same reference.
  EXPECT_THAT([&] { ceiling_pressure(kXValHe8023.compartments, air, std::nan("")); }, throws_reason);
  // With a reference of 0 the air-saturated maximum is 0 too, which is not a positive pressure.
  EXPECT_THAT([&] { ceiling_pressure(kXValHe8023.compartments, air, 0.0); }, throws_reason);
  // A valid maximum needs no fallback, whatever the reference.
  const ThalmannTissues loaded = uniform(3, 2.0, 1.0);
  // The reference adds nothing here and the slope is 1, leaving the tension minus the intercept,
  // about 1.951 bar.
  EXPECT_NEAR(ceiling_pressure(kXValHe8023.compartments, loaded, 0.0), 3.0 - 1.0490207954545454, 1e-12);
}

TEST(ThalmannCeiling, TensionListsOfAnotherLengthAreRefused) {
  const ThalmannTissues five = uniform(5, 2.0, 1.0);
  const auto throws_count =
      testing::ThrowsMessage<InvariantViolation>(testing::HasSubstr(kTensionCountReason));
  EXPECT_THAT([&] { ceiling_pressure(kXValHe8040.compartments, five, 1.0); }, throws_count);
  // Five tensions are set against the nine compartments of this set.
  EXPECT_THAT([&] { ceiling_depth(kVVal79.compartments, five, 1.0, 1.0, 0.1); }, throws_count);
}

TEST(ThalmannCeiling, SpanFormReadsTheSameTensions) {
  const ThalmannTissues loaded{{2.4, 2.1, 1.8, 1.2, 0.9}, {0.6, 0.5, 0.4, 0.2, 0.1}};
  const std::span<const double> n2 = loaded.n2;
  const std::span<const double> he = loaded.he;
  // Exact equality is fair because the tissue form forwards to the span form.
  EXPECT_EQ(ceiling_pressure(kXValHe9050.compartments, n2, he, 1.0),
            ceiling_pressure(kXValHe9050.compartments, loaded, 1.0));
  EXPECT_EQ(tolerated_pressure(kXValHe9050.compartments, n2, he, 1.0),
            tolerated_pressure(kXValHe9050.compartments, loaded, 1.0));
  // Shortening one list is enough to be refused; the helium list still has the right length.
  EXPECT_THAT([&] { ceiling_pressure(kXValHe9050.compartments, n2.first(4), he, 1.0); },
              testing::ThrowsMessage<InvariantViolation>(testing::HasSubstr(kTensionCountReason)));
}

}  // namespace
}  // namespace benthorix::engine::thalmann
